// simdgen reads one LLVM IR module and writes one assembly file for the QX processor.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>

#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/ManagedStatic.h"
#include "llvm/Support/PrettyStackTrace.h"
#include "llvm/Support/Signals.h"
#include "llvm/Support/StringSaver.h"
#include "option/options.h"
#include "option/settings.h"
#include "simdgen/Backend/Arguments.h"
#include "simdgen/Backend/CodeEmit.h"
#include "simdgen/Backend/Compiler.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/Backend/Option.h"
#include "simdgen/Backend/Sanitizer.h"
#include "simdgen/Backend/Version.h"
#include "simdgen/HandleLLVM/LLVMManager.h"
#include "util/fatal.h"

using namespace llvm;
using namespace simdgen;

namespace {

using Arguments = SmallVector<const char*, 64>;

// Only names the input in the help text: the back end's parser finds the file.
option::general<std::string> InputFile(cl::Positional, cl::desc("<input file>"), cl::Required);
option::internal<bool> DumpCrashStackTrace("dump-crash-stack-trace",
                                           cl::desc("Dump stack trace when this program crashed"));

constexpr bool HasSupportAddress = sizeof SIMDGEN_SUPPORT_ADDRESS > 1;
constexpr const char* CrashMessage = HasSupportAddress ? "PLEASE submit a bug report to <" SIMDGEN_SUPPORT_ADDRESS
                                                         ">.\n"
                                                       : "PLEASE submit a bug report.\n";

#define OVERVIEW                                                                             \
  "ORX SimdGen\n\nIt vectorizes LLVM-IR input and emits an assembly language file for QX.\n" \
  "<input file> must be LLVM-IR file.\n"
constexpr const char* Overview = sizeof SIMDGEN_DOCUMENTATION_ADDRESS > 1 ? OVERVIEW
                                     "See <" SIMDGEN_DOCUMENTATION_ADDRESS "> for details.\n"
                                                                          : OVERVIEW;

class LLVMStartup {
 public:
  LLVMStartup(int& Argc, const char**& Argv) {
    // The handler has to be in place before the stack-trace entry installs LLVM's signal handlers.
    exitOnBrokenPipe();
    StackTrace.emplace(Argc, Argv);
  }
  LLVMStartup(const LLVMStartup&) = delete;
  LLVMStartup& operator=(const LLVMStartup&) = delete;
  ~LLVMStartup() {
    llvm_shutdown();
    StackTrace.reset();
  }

  static void enableCrashStackTrace(const char* ProgramPath) {
    sys::PrintStackTraceOnErrorSignal(ProgramPath);
    install_out_of_memory_new_handler();
  }

 private:
  Optional<PrettyStackTraceProgram> StackTrace;
};

void printVersion(raw_ostream& OS) { OS << getBuildString() << '\n'; }

// LLVM reports a bad or a missing option value on standard error itself, not on the stream that it is given; those
// errors are dropped like the others while the options are parsed.
class ParseErrorsDropped {
 public:
  ParseErrorsDropped() : Saved(dup(STDERR_FILENO)) {
    errs().flush();
    const int Null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (Saved >= 0 && Null >= 0) dup2(Null, STDERR_FILENO);
    if (Null >= 0) close(Null);
  }
  ParseErrorsDropped(const ParseErrorsDropped&) = delete;
  ParseErrorsDropped& operator=(const ParseErrorsDropped&) = delete;
  ~ParseErrorsDropped() {
    errs().flush();
    if (Saved < 0) return;
    dup2(Saved, STDERR_FILENO);
    close(Saved);
  }

 private:
  int Saved;
};

// The arguments that LLVM takes as its own two-dash options, with their separate values, are not the back end's: it
// would warn about each of them, and take the value of "--Zdebug-types phielim" for the input file when it comes
// first. The back end sees every other argument.
Arguments withoutLLVMOptions(const Arguments& All) {
  Arguments Left{All.front()};
  bool IsValue = false;
  for (const char* Argument : makeArrayRef(All).drop_front()) {
    StringRef Text = Argument;
    if (Text == "--") IsValue = false;
    cl::Option* Known =
        !IsValue && Text.consume_front("--") ? cl::getRegisteredOptions().lookup(Text.split('=').first) : nullptr;
    if (!Known && !IsValue) Left.push_back(Argument);
    IsValue = Known && Known->getValueExpectedFlag() == cl::ValueRequired && !Text.contains('=');
  }
  return Left;
}

}  // namespace

int main(int Argc, const char** Argv) {
  LLVMStartup Startup(Argc, Argv);
  std::unique_ptr<ORXVectorizer> Controller;
  installController(Controller);

  // Every fatal path of the program ends here, and no local object is destroyed on the way. Under the leak checker the
  // stops exit where they happen instead, with the same status, so that what the abandoned frames hold stays in reach.
  if (int Recovery = setjmp(run_jump_buffer)) std::exit(exit_status_of(Recovery));
  run_jump_buffer_is_set = !HasAddressSanitizer;

  // LLVM's containers and ours alike end a run that memory fails with the one message that names the input.
  install_out_of_memory_handler();
  // Where the new handler is taken away (while the reader works), LLVM's failure ends as it would with no handler.
  install_bad_alloc_error_handler([](void*, const char*, bool) {
    if (!std::get_new_handler()) std::abort();
    fatal_out_of_memory("malloc");
  });
  // The driver hands over a long command line as a response file. Settings keep pointing into the arguments.
  BumpPtrAllocator ArgumentTexts;
  StringSaver Saver(ArgumentTexts);
  Arguments All(Argv, Argv + Argc);
  expandResponseFiles(getProgramName(), Saver, All);

  std::string ParseErrors;
  raw_string_ostream ParseErrorStream(ParseErrors);
  cl::SetVersionPrinter(std::function<void(raw_ostream&)>(printVersion));
  cl::HideUnrelatedOptions(getProgramOptionCategory(), *cl::TopLevelSubCommand);
  // --help and --version end the process here. Errors do not: the option keeps its default.
  {
    ParseErrorsDropped Dropped;
    cl::ParseCommandLineOptions(All.size(), All.data(), Overview, &ParseErrorStream, nullptr,
                                /*LongOptionsUseDoubleDash=*/true);
  }
  if (DumpCrashStackTrace) LLVMStartup::enableCrashStackTrace(All.front());
  traceBackEndErrorsOnRequest();

  const char* DefaultCrashMessage = getBugReportMsg();
  setBugReportMsg(CrashMessage);
  setReportAddress(HasSupportAddress ? "<" SIMDGEN_SUPPORT_ADDRESS ">" : nullptr);
  setDriverName(setProgramName("simdgen"));
  Arguments BackEndArguments = withoutLLVMOptions(All);
  process_compiler_options(BackEndArguments.size(), BackEndArguments.data());
  if (GLOB_verbose_mode >= 1) {
    errs() << All.front();
    for (const char* Argument : makeArrayRef(All).drop_front()) errs() << ' ' << Argument;
    errs() << '\n';
  }
  setBugReportMsg(DefaultCrashMessage);

  auto Manager = std::make_unique<LLVMManager>();
  // Options without an input file, such as two -o, name no file to read: the run ends as for one that is unreadable.
  if (!GLOB_source_file_name) {
    errs() << getProgramName() << ": error: no input file\nCannot read the specified llvm-ir file ''.\n";
    Terminate(ErrorCategory::Fatal);
  }
  if (!Manager->loadModule(std::string(GLOB_source_file_name))) Terminate(ErrorCategory::Fatal);
  setBugReportMsg(CrashMessage);

  open_asm_output_file();
  // A crash leaves no half-written file either.
  if (const char* Temporary = asm_output_temporary_name()) sys::RemoveFileOnSignal(Temporary);
  runCodeEmitPipeline(*Manager->getModule(), *Manager->getTargetMachine());
  close_asm_output_file();

  Manager.reset();
  shutdownController(Controller);
  return 0;
}
