// The command lines of simdgen, the assembler and the archiver.

#include "driver/tools.h"

#include "clang/Basic/DiagnosticDriver.h"
#include "clang/Driver/Compilation.h"
#include "driver/options.h"
#include "internals.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/FileUtilities.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/raw_ostream.h"

namespace clang::driver::tools {

using namespace options;
using llvm::opt::Arg;

void QXTool::addCommand(const JobRequest& job, StringRef program, const ArgStringList& line,
                        ResponseFileSupport responseFiles) const {
  job.compilation.addCommand(std::make_unique<Command>(job.action, *this, responseFiles,
                                                       job.args.MakeArgString(program), line, job.inputs, job.output));
}

// simdgen knows the levels 0 to 4. Without one it uses its own default.
static void addOptimizationLevel(const ArgList& args, ArgStringList& line) {
  const Arg* level = args.getLastArg(OPT_O_Group);
  if (!level) return;
  if (level->getOption().matches(OPT_O0)) {
    line.push_back("-O0");
  } else if (level->getOption().matches(OPT_O4)) {
    line.push_back("-O4");
  } else if (level->getOption().matches(OPT_O)) {
    const StringRef value = level->getValue();
    line.push_back(value == "2" ? "-O2" : value == "3" ? "-O3" : "-O1");
  }
}

// What keeps each floating-point operation rounded as written, in place of the level's defaults, unless the user chose
// either form of the option. A -ffast-math is no such choice, as the request for arithmetic as written came after it.
static void addArithmeticAsWritten(const ArgList& args, ArgStringList& line) {
  static constexpr struct {
    unsigned given, contrary;
    const char* asWritten;
  } options[] = {
      {OPT_fno_fast_math, OPT_fno_fast_math, "-fno-fast-math"},
      {OPT_fno_associative_math, OPT_fassociative_math, "-fno-associative-math"},
      {OPT_fno_reciprocal_math, OPT_freciprocal_math, "-fno-reciprocal-math"},
      {OPT_mno_vector_fma, OPT_mvector_fma, "-mno-vector-fma"},
      {OPT_mvector_floating_divide_instruction, OPT_mno_vector_floating_divide_instruction,
       "-mvector-floating-divide-instruction"},
      {OPT_mvector_sqrt_instruction, OPT_mno_vector_sqrt_instruction, "-mvector-sqrt-instruction"},
      // A vectorised sum adds in another order.
      {OPT_mno_vector_reduction, OPT_mvector_reduction, "-mno-vector-reduction"},
  };
  for (const auto& option : options)
    if (!args.hasArgNoClaim(option.given, option.contrary)) line.push_back(option.asWritten);
}

static void addDebugCompression(const Driver& driver, const ArgList& args, ArgStringList& line) {
  if (const Arg* compression = args.getLastArg(OPT_gz_EQ)) {
    const StringRef format = compression->getValue();
    if (format == "none" || format == "zlib")
      line.push_back(args.MakeArgString("--compress-debug-sections=" + format));
    else
      driver.Diag(diag::err_drv_unsupported_option_argument) << compression->getOption().getName() << format;
  }
}

static void addDebugPrefixMaps(const Driver& driver, const ArgList& args, ArgStringList& line) {
  for (const Arg* map : args.filtered(OPT_ffile_prefix_map_EQ, OPT_fdebug_prefix_map_EQ)) {
    map->claim();
    if (StringRef(map->getValue()).contains('='))
      line.append({"--debug-prefix-map", map->getValue()});
    else
      driver.Diag(diag::err_drv_invalid_argument_to_option) << map->getValue() << map->getOption().getName();
  }
}

namespace {

// A job that reads a temporary file names it in its messages, and the file is gone when the user reads them: such a
// job's standard error is caught and told again in the user's terms.
class RewrittenMessages : public Command {
 public:
  using Command::Command;

  int Execute(ArrayRef<llvm::Optional<StringRef>> redirects, std::string* message, bool* failed) const override {
    llvm::SmallString<128> errors;
    if ((redirects.size() > 2 && redirects[2]) || llvm::sys::fs::createTemporaryFile("qxjob", "err", errors))
      return Command::Execute(redirects, message, failed);
    const llvm::FileRemover remover(errors);
    llvm::Optional<StringRef> own[3] = {llvm::None, llvm::None, StringRef(errors)};
    for (size_t stream = 0; stream < 2 && stream < redirects.size(); ++stream) own[stream] = redirects[stream];
    const int status = Command::Execute(own, message, failed);
    if (auto text = llvm::MemoryBuffer::getFile(errors)) llvm::errs() << rewrite((*text)->getBuffer());
    return status;
  }

 private:
  virtual std::string rewrite(StringRef messages) const = 0;
};

// qxas reports an error at a line of the temporary assembly file. That file marks the source line that each piece
// comes from ("# line N", in the source that ".file" names), an asm statement's text included: a message about a line
// names the source and the line of the piece it is in, or the source alone before the first mark.
class SourceLineAssembly final : public RewrittenMessages {
 public:
  using RewrittenMessages::RewrittenMessages;

 private:
  std::string rewrite(StringRef messages) const override {
    const StringRef assembly = getInputInfos().front().getFilename();
    auto text = llvm::MemoryBuffer::getFile(assembly);
    if (!text) return messages.str();
    std::string source;
    std::vector<unsigned> sourceLine = {0};  // by line of the assembly, 0 before any mark
    unsigned current = 0;
    llvm::SmallVector<StringRef, 0> lines;
    (*text)->getBuffer().split(lines, '\n');
    for (StringRef line : lines) {
      const StringRef trimmed = line.trim();
      if (StringRef rest = trimmed; source.empty() && rest.consume_front(".file \"") && rest.endswith("\""))
        source = rest.drop_back().str();
      if (StringRef number = trimmed; number.consume_front("# line ")) number.trim().getAsInteger(10, current);
      sourceLine.push_back(current);
    }
    std::string result;
    llvm::SmallVector<StringRef, 0> reports;
    messages.split(reports, '\n', -1, /*KeepEmpty=*/false);
    for (StringRef report : reports) {
      StringRef rest = report;
      unsigned line = 0;
      if (!source.empty() && rest.consume_front(assembly) && rest.consume_front(":") &&
          !rest.consumeInteger(10, line) && rest.startswith(":") && line < sourceLine.size())
        result += source + (sourceLine[line] ? ":" + std::to_string(sourceLine[line]) : "") + rest.str() + "\n";
      else
        result += report.str() + "\n";
    }
    return result;
  }
};

// simdgen reads the front end's temporary module: its messages name the user's file instead.
class UserInputBackend final : public RewrittenMessages {
 public:
  UserInputBackend(std::string userInput, const Action& action, const Tool& tool, ResponseFileSupport responseFiles,
                   const char* program, const ArgStringList& line, ArrayRef<InputInfo> inputs,
                   ArrayRef<InputInfo> outputs)
      : RewrittenMessages(action, tool, responseFiles, program, line, inputs, outputs),
        userInput(std::move(userInput)) {}

 private:
  std::string rewrite(StringRef messages) const override {
    const StringRef temporary = getInputInfos().front().getFilename();
    std::string result;
    for (size_t at = 0;;) {
      const size_t found = messages.find(temporary, at);
      result += messages.slice(at, found).str();
      if (found == StringRef::npos) return result;
      result += userInput;
      at = found + temporary.size();
    }
  }

  std::string userInput;
};

bool isTemporary(const Compilation& compilation, StringRef file) {
  return llvm::is_contained(compilation.getTempFiles(), file);
}

// The file on the command line that an action comes from, when there is one.
const char* userInputOf(const Action& action) {
  if (const auto* input = llvm::dyn_cast<InputAction>(&action)) return input->getInputArg().getValue();
  return action.getInputs().size() == 1 ? userInputOf(*action.getInputs().front()) : nullptr;
}

}  // namespace

void QXVecBackend::construct(const JobRequest& job) const {
  const ArgList& args = job.args;
  ArgStringList line;
  for (ID id : {OPT_v, OPT_fPIC, OPT_fPIE}) args.AddLastArg(line, id);
  args.AddAllArgValues(line, OPT_msimdgen_options);
  addOptimizationLevel(args, line);

  static constexpr unsigned handedOn[] = {
#define SIMDGEN_FLAG(id, name, help) OPT_##id,
#define SIMDGEN_VALUE(id, name, help) OPT_##id,
#define SIMDGEN_CLANG_FLAG(id) OPT_##id,
#include "driver/options.def"
  };
  for (unsigned id : handedOn) args.AddLastArg(line, id);
  if (keepsArithmeticAsWritten(args)) addArithmeticAsWritten(args, line);

  const char* input = job.inputs.front().getFilename();
  line.append({"-o", job.output.getFilename(), "-x", "ir", input});
  const char* program = args.MakeArgString(toolChain.GetProgramPath("simdgen"));
  const char* userInput = userInputOf(job.action);
  if (userInput && isTemporary(job.compilation, input))
    job.compilation.addCommand(std::make_unique<UserInputBackend>(
        userInput, job.action, *this, ResponseFileSupport::AtFileUTF8(), program, line, job.inputs, job.output));
  else
    addCommand(job, program, line, ResponseFileSupport::AtFileUTF8());
}

void QXAssembler::construct(const JobRequest& job) const {
  const ArgList& args = job.args;
  // A build gives the same options to C and assembly sources. These two mark those that do not matter here as used.
  claimNoWarnArgs(args);
  ParsePICArgs(toolChain, args);

  ArgStringList line;
  addDebugCompression(toolChain.getDriver(), args, line);
  if (toolChain.isNoExecStackDefault()) line.push_back("--noexecstack");
  addDebugPrefixMaps(toolChain.getDriver(), args, line);
  args.AddAllArgs(line, OPT_I);
  args.AddAllArgValues(line, OPT_Wa_COMMA, OPT_Xassembler);
  line.append({"-o", job.output.getFilename()});
  for (const InputInfo& input : job.inputs) line.push_back(input.getFilename());
  const char* program = job.args.MakeArgString(toolChain.GetProgramPath("qxas"));
  if (job.inputs.size() == 1 && isTemporary(job.compilation, job.inputs.front().getFilename()))
    job.compilation.addCommand(std::make_unique<SourceLineAssembly>(
        job.action, *this, ResponseFileSupport::AtFileCurCP(), program, line, job.inputs, job.output));
  else
    addCommand(job, program, line, ResponseFileSupport::AtFileCurCP());

  if (args.hasArg(OPT_gsplit_dwarf) && toolChain.getTriple().isOSLinux())
    SplitDebugInfo(toolChain, job.compilation, *this, job.action, args, job.output,
                   SplitDebugName(job.action, args, job.inputs.front(), job.output));
}

void QXArchiver::construct(const JobRequest& job) const {
  for (ID id : {OPT_g_Group, OPT_emit_llvm, OPT_w, OPT_stdlib_EQ}) job.args.ClaimAllArgs(id);
  // The archiver would keep the members of an old archive.
  if (!job.args.hasArg(OPT__HASH_HASH_HASH))
    if (std::error_code error = llvm::sys::fs::remove(job.output.getFilename()))
      toolChain.getDriver().Diag(diag::err_drv_unable_to_remove_file) << error.message();

  ArgStringList line = {"rcsD", job.output.getFilename()};
  for (const InputInfo& input : job.inputs)
    if (input.isFilename()) line.push_back(input.getFilename());
  addCommand(job, toolChain.GetStaticLibToolPath(), line, ResponseFileSupport::AtFileCurCP());
}

}  // namespace clang::driver::tools
