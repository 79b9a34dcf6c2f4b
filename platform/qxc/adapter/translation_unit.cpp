// parse_translation_unit: clang's parser for the QX target, with the sysroot's headers and the front end's predefined
// macros and types; its preprocessor's events feed the kit's sources, pragmas and macro table, and the syntax tree of
// a source without errors becomes the kit's IL. preprocess_translation_unit runs the same preprocessor alone.

#include "adapter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "clang/AST/ASTConsumer.h"
#include "clang/Basic/Version.h"
#include "clang/Frontend/CompilerInstance.h"
#include "clang/Frontend/FrontendActions.h"
#include "clang/Frontend/TextDiagnosticBuffer.h"
#include "clang/Frontend/Utils.h"
#include "clang/Lex/MacroInfo.h"
#include "clang/Lex/PPCallbacks.h"
#include "clang/Lex/Preprocessor.h"
#include "cfei/vector_builtins.h"
#include "clang/Lex/PreprocessorOptions.h"
#include "converter.h"
#include "directive/statement_directives.h"
#include "frontend/null_characters.h"
#include "frontend/target_info.h"
#include "kit/builtin_types.h"
#include "kit/macros.h"
#include "kit/operations.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/raw_ostream.h"
#include "pragma_queue.h"
#include "sources.h"
#include "util/fatal.h"
#include "util/replaced_file.h"

namespace {

using namespace clang;

constexpr const char* qx_triple = "qx-unknown-linux-gnu";
constexpr const char* gnu_version = "-fgnuc-version=4.2.1";

// The folders of the QX installation beside the program: the compiler's own headers and the C library's.
struct HeaderFolders {
  std::string builtin, system;
};

HeaderFolders headerFolders() {
  const std::string program = llvm::sys::fs::getMainExecutable(nullptr, reinterpret_cast<void*>(&headerFolders));
  const llvm::StringRef build = llvm::sys::path::parent_path(llvm::sys::path::parent_path(program));
  return {(build + "/lib/clang/" + CLANG_VERSION_STRING + "/include").str(),
          (build + "/sysroot/opt/orx/qx/include").str()};
}

bool isCplusplusSource(llvm::StringRef path) {
  const llvm::StringRef extension = llvm::sys::path::extension(path);
  return extension == ".cpp" || extension == ".cc" || extension == ".cxx" || extension == ".C" || extension == ".c++" ||
         extension == ".cp" || extension == ".ii" || extension == ".hpp";
}

// The element of a builtin vector type as clang spells it. Clang has no vectors of pointers: those of vr256p are
// unsigned long, which has their size.
const char* clangElement(const kit::a_builtin_vector_element& element) {
  switch (element.kind) {
    case kit::tk_pointer: return "unsigned long";
    case kit::tk_float: return element.subkind == kit::fk_float ? "float" : "double";
    default: break;
  }
  switch (element.subkind) {
    case kit::ik_int: return "int";
    case kit::ik_unsigned_int: return "unsigned int";
    case kit::ik_long: return "long";
    default: return "unsigned long";
  }
}

unsigned clangElementSize(const kit::a_builtin_vector_element& element) {
  if (element.kind == kit::tk_pointer) return 8;
  if (element.kind == kit::tk_float) return element.subkind == kit::fk_float ? 4 : 8;
  return element.subkind == kit::ik_int || element.subkind == kit::ik_unsigned_int ? 4 : 8;
}

// The front end's predefined macros (replacing clang's of the same name), the builtin vector types and the
// prototypes of the vector builtins, to follow what clang predefines. Where clang names the type of its own literals
// and operators (wchar_t of L"", size_t of sizeof), its macro stays: a header that declares the type from the macro
// must agree with clang.
// Under -undef clang predefines no macro, and the front end's are left out too.
std::string frontEndPredefines(const Preprocessor& preprocessor) {
  const llvm::StringRef clang_predefines = preprocessor.getPredefines();
  std::string text;
  llvm::raw_string_ostream out(text);
  for (const kit::a_macro* macro = kit::macro_list(); macro && preprocessor.getPreprocessorOpts().UsePredefines;
       macro = macro->next) {
    if (!macro->is_predefined || macro->is_undefined) continue;
    const llvm::StringRef name(macro->name);
    if (name.endswith("_TYPE__") && clang_predefines.contains(("#define " + name + " ").str())) continue;
    out << "#undef " << macro->name << "\n#define " << macro->name << (macro->parameters ? macro->parameters : "")
        << ' ' << (macro->body ? macro->body : "") << '\n';
  }
  // GNU mode knows the C library's stream structure by its tag before any header declares it.
  if (kit::predefinition_mode().gnu_mode) out << "struct _IO_FILE;\n";
  for (const kit::a_builtin_vector_type& vector : kit::builtin_vector_types) {
    const unsigned element_size = clangElementSize(vector.element);
    out << "typedef " << clangElement(vector.element) << ' ' << vector.name << " __attribute__((vector_size("
        << element_size * vector.number_of_elements << "), aligned(" << element_size << ")));\n";
  }
  out << CFEI_Vector_Builtin_Declarations();
  // A variadic routine passes its unnamed arguments on, or counts them, with these.
  out << "int __builtin_va_arg_pack(void);\nint __builtin_va_arg_pack_len(void);\n";
  return out.str();
}

std::string macroParameters(const MacroInfo& macro) {
  if (macro.isObjectLike()) return "";
  std::string text = "(";
  for (const IdentifierInfo* parameter : macro.params()) {
    if (text.size() > 1) text += ',';
    text += parameter->getName() == "__VA_ARGS__" ? "..." : parameter->getName().str();
  }
  if (macro.isGNUVarargs()) text += "...";
  return text + ")";
}

std::string macroBody(const Preprocessor& preprocessor, const MacroInfo& macro) {
  std::string text;
  for (const Token& token : macro.tokens()) {
    if (!text.empty() && token.hasLeadingSpace()) text += ' ';
    text += preprocessor.getSpelling(token);
  }
  return text;
}

// The preprocessor's events that the kit records.
class PreprocessorEvents : public PPCallbacks {
 public:
  // Without `pragmas` (the preprocessor alone), the pragmas stay in the text that it writes.
  PreprocessorEvents(Preprocessor& preprocessor, qxc::Sources& sources, qxc::PragmaQueue* pragmas)
      : preprocessor_(preprocessor), sources_(sources), pragmas_(pragmas) {}

  void FileChanged(SourceLocation location, FileChangeReason reason, SrcMgr::CharacteristicKind kind, FileID) override {
    if (reason == EnterFile) sources_.enter(location, kind);
  }

  void PragmaDirective(SourceLocation location, PragmaIntroducerKind) override {
    if (pragmas_) pragmas_->capture(location);
  }

  void MacroDefined(const Token& name, const MacroDirective* directive) override {
    if (!fromSourceOrCommandLine(name.getLocation())) return;
    const MacroInfo& macro = *directive->getMacroInfo();
    const std::string parameters = macroParameters(macro);
    const kit::a_macro* defined =
        kit::proc_define(name.getIdentifierInfo()->getName().str().c_str(),
                         parameters.empty() ? nullptr : parameters.c_str(), macroBody(preprocessor_, macro).c_str(),
                         sources_.position(name.getLocation()));
    // A protected macro keeps its definition: the one that the directive replaced stands again.
    IdentifierInfo* identifier = name.getIdentifierInfo();
    if (defined && defined->is_protected)
      if (MacroDirective* latest = preprocessor_.getLocalMacroDirective(identifier); latest && latest->getPrevious())
        if (MacroInfo* previous = latest->getPrevious()->getMacroInfo())
          preprocessor_.appendDefMacroDirective(identifier, previous, name.getLocation());
  }

  void MacroUndefined(const Token& name, const MacroDefinition&, const MacroDirective*) override {
    if (!fromSourceOrCommandLine(name.getLocation())) return;
    kit::proc_undef(name.getIdentifierInfo()->getName().str().c_str(), sources_.position(name.getLocation()));
  }

 private:
  // The predefines are the front end's own; the command line's definitions stand in the same buffer.
  bool fromSourceOrCommandLine(SourceLocation location) const {
    const SourceManager& manager = preprocessor_.getSourceManager();
    if (manager.getFileEntryForID(manager.getFileID(manager.getExpansionLoc(location)))) return true;
    const PresumedLoc presumed = manager.getPresumedLoc(location);
    return presumed.isValid() && llvm::StringRef(presumed.getFilename()) == "<command line>";
  }

  Preprocessor& preprocessor_;
  qxc::Sources& sources_;
  qxc::PragmaQueue* pragmas_;
};

// Memory that runs out while the parser builds the syntax tree, as for an initialiser that names an element two
// thousand million places on, is reported at the line of the source that the parser had reached. The handler must
// not allocate: the source's table of lines is made before the parse, and the message is spelled in a fixed buffer.
struct ParserPosition {
  const SourceManager* sources = nullptr;
  SourceLocation last_token;
  char text[4096] = {};
};
ParserPosition parser_position;

void parser_out_of_memory() {
  const SourceManager* sources = parser_position.sources;
  if (sources && parser_position.last_token.isValid() && fatal_input_name) {
    const SourceLocation at = sources->getExpansionLoc(parser_position.last_token);
    if (sources->isWrittenInMainFile(at)) {
      std::snprintf(parser_position.text, sizeof parser_position.text, "%s:%u", fatal_input_name,
                    sources->getExpansionLineNumber(at));
      fatal_input_name = parser_position.text;
    }
  }
  fatal_out_of_memory("new");
}

// Follows the parser's tokens for as long as it runs. The conversion that follows is at no line.
class ParserPositionScope {
 public:
  explicit ParserPositionScope(CompilerInstance& compiler) : preprocessor_(compiler.getPreprocessor()) {
    const SourceManager& sources = compiler.getSourceManager();
    sources.getExpansionLineNumber(sources.getLocForStartOfFile(sources.getMainFileID()));
    parser_position.sources = &sources;
    preprocessor_.setTokenWatcher([](const Token& token) { parser_position.last_token = token.getLocation(); });
    previous_ = std::set_new_handler(parser_out_of_memory);
  }
  ~ParserPositionScope() {
    std::set_new_handler(previous_);
    preprocessor_.setTokenWatcher(nullptr);
    parser_position = ParserPosition{};
  }

 private:
  Preprocessor& preprocessor_;
  std::new_handler previous_;
};

class Conversion : public ASTConsumer {
 public:
  Conversion(CompilerInstance& compiler, bool& converted) : compiler_(compiler), converted_(converted) {
    Preprocessor& preprocessor = compiler.getPreprocessor();
    preprocessor.setPredefines(preprocessor.getPredefines() + frontEndPredefines(preprocessor));
    sources_ = std::make_unique<qxc::Sources>(compiler.getSourceManager());
    pragmas_ = std::make_unique<qxc::PragmaQueue>(preprocessor, *sources_);
    preprocessor.addPPCallbacks(std::make_unique<PreprocessorEvents>(preprocessor, *sources_, pragmas_.get()));
  }

  void HandleTranslationUnit(ASTContext& context) override {
    parser_position.sources = nullptr;
    if (compiler_.getDiagnostics().hasErrorOccurred()) return;
    qxc::Converter converter(context, *sources_, *pragmas_);
    converted_ = converter.convertTranslationUnit(context.getTranslationUnitDecl()) && kit::error_count() == 0;
  }

 private:
  CompilerInstance& compiler_;
  bool& converted_;
  std::unique_ptr<qxc::Sources> sources_;
  std::unique_ptr<qxc::PragmaQueue> pragmas_;
};

class ConversionAction : public ASTFrontendAction {
 public:
  explicit ConversionAction(bool& converted) : converted_(converted) {}

 protected:
  std::unique_ptr<ASTConsumer> CreateASTConsumer(CompilerInstance& compiler, llvm::StringRef) override {
    return std::make_unique<Conversion>(compiler, converted_);
  }

 private:
  bool& converted_;
};

// Runs the preprocessor alone, with the front end's predefined macros: it writes the preprocessed source, or only
// reads the source for the dependencies that the arguments ask for.
template <class PreprocessorAction>
class WithFrontEndPredefines : public PreprocessorAction {
 protected:
  bool BeginSourceFileAction(CompilerInstance& compiler) override {
    Preprocessor& preprocessor = compiler.getPreprocessor();
    preprocessor.setPredefines(preprocessor.getPredefines() + frontEndPredefines(preprocessor));
    sources_ = std::make_unique<qxc::Sources>(compiler.getSourceManager());
    preprocessor.addPPCallbacks(std::make_unique<PreprocessorEvents>(preprocessor, *sources_, nullptr));
    return PreprocessorAction::BeginSourceFileAction(compiler);
  }

 private:
  std::unique_ptr<qxc::Sources> sources_;
};

// `action` is the cc1 option of the work, which also settles the preprocessor's output options. -nostdinc leaves out
// the installation's folders, as clang's driver does.
bool readArguments(CompilerInstance& compiler, const char* action, const std::string& source_path,
                   const std::vector<std::string>& clang_arguments) {
  const HeaderFolders folders = headerFolders();
  std::vector<std::string> owned = {"-triple", qx_triple, gnu_version, action, "-nostdsysteminc"};
  if (llvm::find(clang_arguments, "-nostdinc") == clang_arguments.end())
    owned.insert(owned.end(), {"-internal-isystem", folders.builtin, "-internal-externc-isystem", folders.system});
  for (const std::string& argument : clang_arguments)
    if (argument != "-nostdinc") owned.push_back(argument);
  owned.insert(owned.end(), {"-x", "c", source_path});
  std::vector<const char*> arguments;
  arguments.reserve(owned.size());
  for (const std::string& argument : owned) arguments.push_back(argument.c_str());

  auto* waiting = new TextDiagnosticBuffer;
  DiagnosticsEngine early(new DiagnosticIDs, new DiagnosticOptions, waiting);
  const bool understood = CompilerInvocation::CreateFromArgs(compiler.getInvocation(), arguments, early, "qxc");
  compiler.createDiagnostics();
  clang::warnOfNullCharactersOncePerLine(compiler.getDiagnostics());
  waiting->FlushDiagnostics(compiler.getDiagnostics());
  return understood && !compiler.getDiagnostics().hasErrorOccurred();
}

bool createTarget(CompilerInstance& compiler) {
  DiagnosticsEngine& diagnostics = compiler.getDiagnostics();
  compiler.setTarget(targets::AllocateQXTarget(diagnostics, compiler.getInvocation().TargetOpts));
  if (!compiler.hasTarget()) return false;
  compiler.getTarget().adjust(diagnostics, compiler.getLangOpts());
  return true;
}

bool setUp(CompilerInstance& compiler, const char* action, const std::string& source_path,
           const std::vector<std::string>& clang_arguments) {
  if (isCplusplusSource(source_path)) {
    llvm::errs() << "qxc: " << source_path << ": this front end compiles C only\n";
    return false;
  }
  if (!readArguments(compiler, action, source_path, clang_arguments) || !createTarget(compiler)) return false;
  if (compiler.getLangOpts().CPlusPlus || compiler.getLangOpts().ObjC) {
    llvm::errs() << "qxc: " << source_path << ": this front end compiles C only\n";
    return false;
  }

  kit::begin_translation_unit();
  // Every loop and block copies the unit's directive record, made from the options unless the program has made it.
  if (!get_default_directive_set()) create_default_directive_set();
  kit::a_predefinition_mode& mode = kit::predefinition_mode();
  mode.cplusplus = false;
  mode.gnu_mode = compiler.getLangOpts().GNUMode;
  kit::enter_predefinitions();
  for (const auto& [name, is_undefinition] : compiler.getPreprocessorOpts().Macros)
    if (is_undefinition) kit::check_command_line_undefinition(name.c_str());
  return true;
}

// The preprocessed source gathers in a text, written out once it is complete: a write that fails is then reported
// with the file's name, and an old file stays as it was.
class PrintPreprocessedToText : public PreprocessorFrontendAction {
 public:
  std::string text;

 protected:
  void ExecuteAction() override {
    CompilerInstance& compiler = getCompilerInstance();
    llvm::raw_string_ostream out(text);
    DoPrintPreprocessedInput(compiler.getPreprocessor(), &out, compiler.getPreprocessorOutputOpts());
  }
};

bool runPreprocessor(CompilerInstance& compiler, FrontendAction& action) {
  const FrontendInputFile& input = compiler.getFrontendOpts().Inputs.front();
  if (!action.BeginSourceFile(compiler, input)) return false;
  llvm::consumeError(action.Execute());
  action.EndSourceFile();
  return !compiler.getDiagnostics().hasErrorOccurred() && kit::error_count() == 0;
}

bool writeOutput(const std::string& text, const std::string& path) {
  const bool toStandardOutput = path.empty() || path == "-";
  bool written = false;
  if (toStandardOutput) {
    written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  } else if (replaced_file file; replaced_file_open(file, path.c_str())) {
    std::fwrite(text.data(), 1, text.size(), file.stream);
    written = replaced_file_commit(file);
  }
  if (!written)
    llvm::errs() << "qxc: error: cannot write " << (toStandardOutput ? "standard output" : "'" + path + "'") << ": "
                 << std::strerror(errno) << '\n';
  return written;
}

// The parser writes the dependency file through a stream that ends the process with LLVM's abort when a write failed.
// That is an error of the run, with the file's name.
void reportFailedOutput(void* dependencyFile, const char* reason, bool) {
  const std::string& file = *static_cast<const std::string*>(dependencyFile);
  constexpr llvm::StringRef failedWrite = "IO failure on output stream: ";
  if (llvm::StringRef text = reason; !file.empty() && text.consume_front(failedWrite))
    llvm::errs() << "qxc: error: cannot write '" << file << "': " << text << '\n';
  else
    llvm::errs() << "qxc: error: " << reason << '\n';
  std::exit(EXIT_FAILURE);
}

std::string dependencyFile(const std::vector<std::string>& clang_arguments) {
  const auto option = llvm::find(clang_arguments, "-dependency-file");
  return option != clang_arguments.end() && option + 1 != clang_arguments.end() ? option[1] : "";
}

}  // namespace

bool preprocess_translation_unit(const std::string& source_path, const std::vector<std::string>& clang_arguments,
                                 PreprocessorOutput output, const std::string& output_path) {
  const bool source = output == PreprocessorOutput::source;
  const std::string dependencies = dependencyFile(clang_arguments);
  const llvm::ScopedFatalErrorHandler failedOutput(reportFailedOutput, const_cast<std::string*>(&dependencies));
  CompilerInstance compiler;
  if (!setUp(compiler, source ? "-E" : "-Eonly", source_path, clang_arguments)) return false;
  if (!source) {
    WithFrontEndPredefines<PreprocessOnlyAction> action;
    return runPreprocessor(compiler, action);
  }
  WithFrontEndPredefines<PrintPreprocessedToText> action;
  return runPreprocessor(compiler, action) && writeOutput(action.text, output_path);
}

bool parse_translation_unit(const std::string& source_path, const std::vector<std::string>& clang_arguments) {
  const std::string dependencies = dependencyFile(clang_arguments);
  const llvm::ScopedFatalErrorHandler failedOutput(reportFailedOutput, const_cast<std::string*>(&dependencies));
  CompilerInstance compiler;
  if (!setUp(compiler, "-fsyntax-only", source_path, clang_arguments)) return false;

  bool converted = false;
  ConversionAction action(converted);
  const FrontendInputFile& input = compiler.getFrontendOpts().Inputs.front();
  if (!action.BeginSourceFile(compiler, input)) return false;
  {
    const ParserPositionScope position(compiler);
    llvm::consumeError(action.Execute());
  }
  action.EndSourceFile();
  return converted && !compiler.getDiagnostics().hasErrorOccurred();
}
