// Runs one front-end action for QX. `CompilerInstance::ExecuteAction` cannot: it insists on making the target
// description itself, from clang's closed list of processors.

#include "frontend/cc1.h"

#include "clang/CodeGen/CodeGenAction.h"
#include "clang/Frontend/CompilerInstance.h"
#include "clang/Frontend/FrontendDiagnostic.h"
#include "clang/Frontend/TextDiagnosticBuffer.h"
#include "clang/FrontendTool/Utils.h"
#include "frontend/abi.h"
#include "frontend/null_characters.h"
#include "frontend/target_info.h"
#include "frontend/variable_lines.h"
#include "frontend/variadic_complex.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/Signals.h"

namespace clang {
namespace {

// The result is returned only at the end, so that a failed parse still leaves the compiler with a
// diagnostics engine and its messages shown.
bool readArguments(CompilerInstance& compiler, ArrayRef<const char*> arguments, const std::string& program) {
  // The triple stands first and so is only a default: of several `-triple` options the last one
  // counts.
  std::vector<const char*> withTarget = {"-triple", "qx-unknown-linux-gnu"};
  llvm::append_range(withTarget, arguments);

  // How diagnostics are shown is among the arguments, so those about the arguments have to wait.
  auto* waiting = new TextDiagnosticBuffer;
  // `early` owns `waiting`, so the buffer has to be flushed while `early` is still in scope.
  DiagnosticsEngine early(new DiagnosticIDs, new DiagnosticOptions, waiting);
  const bool understood =
      CompilerInvocation::CreateFromArgs(compiler.getInvocation(), withTarget, early, program.c_str());
  compiler.createDiagnostics();
  // The filter wraps the client that createDiagnostics has just made, so it cannot be put in
  // sooner.
  warnOfNullCharactersOncePerLine(compiler.getDiagnostics());
  waiting->FlushDiagnostics(compiler.getDiagnostics());

  // The QX target adds its passes only to the new pass manager.
  compiler.getCodeGenOpts().LegacyPassManager = false;
  if (std::string plugin = variadicComplexPlugin(); !plugin.empty())
    compiler.getCodeGenOpts().PassPlugins.push_back(plugin);

  HeaderSearchOptions& headers = compiler.getHeaderSearchOpts();
  if (headers.UseBuiltinIncludes && headers.ResourceDir.empty())
    headers.ResourceDir = CompilerInvocation::GetResourcesPath(program.c_str(), nullptr);
  return understood;
}

// The parser takes the first entry as the program's name, not as an option. The pointers borrow
// from `options`, which has to outlive the call.
void passOptionsToLLVM(const std::vector<std::string>& options) {
  if (options.empty()) return;
  std::vector<const char*> argv = {"clang (LLVM option parsing)"};
  for (const std::string& option : options) argv.push_back(option.c_str());
  llvm::cl::ParseCommandLineOptions(argv.size(), argv.data());
}

// Writing IR as text or bitcode is not among these, so such actions pass.
bool needsCodeGenerator(frontend::ActionKind action) {
  return action == frontend::EmitAssembly || action == frontend::EmitObj || action == frontend::EmitCodeGenOnly;
}

// Where this returns false, the reason has already been reported, so the caller needs only to
// stop.
bool createTarget(CompilerInstance& compiler) {
  DiagnosticsEngine& diagnostics = compiler.getDiagnostics();
  if (needsCodeGenerator(compiler.getFrontendOpts().ProgramAction)) {
    diagnostics.Report(diagnostics.getCustomDiagID(
        DiagnosticsEngine::Error, "LLVM has no code generator for the QX target; compile with '-fsimdgen'"));
    return false;
  }
  compiler.setTarget(targets::AllocateQXTarget(diagnostics, compiler.getInvocation().TargetOpts));
  if (!compiler.hasTarget()) return false;
  // Language options can change the target's types, so they are applied before a file is parsed.
  compiler.getTarget().adjust(diagnostics, compiler.getLangOpts());
  return true;
}

// `generating` is the action's code generation, if it has one.
void compile(CompilerInstance& compiler, FrontendAction& action, CodeGenAction* generating,
             const FrontendInputFile& input) {
  // A source manager left by the previous input still holds that input's file tables.
  if (compiler.hasSourceManager()) compiler.getSourceManager().clearIDTables();
  if (!action.BeginSourceFile(compiler, input)) return;
  // BeginSourceFile creates the code generator and Execute feeds it declarations, so the
  // convention can be set only between the two. IR input is not parsed into declarations and has
  // no such generator.
  if (generating && input.getKind().getLanguage() != Language::LLVM_IR) useQXABI(*generating->getCodeGenerator());
  llvm::consumeError(action.Execute());  // what went wrong has been reported as a diagnostic
  action.EndSourceFile();
}

// Two warnings and one error give "2 warnings and 1 error generated."; with neither, nothing is
// printed.
void printSummary(const DiagnosticConsumer& diagnostics) {
  const unsigned warnings = diagnostics.getNumWarnings(), errors = diagnostics.getNumErrors();
  if (warnings) llvm::errs() << warnings << (warnings == 1 ? " warning" : " warnings");
  if (warnings && errors) llvm::errs() << " and ";
  if (errors) llvm::errs() << errors << (errors == 1 ? " error" : " errors");
  if (warnings || errors) llvm::errs() << " generated.\n";
}

// LLVM expects a fatal error handler not to return. std::exit does not unwind the stack, so the
// destructor of the CompilerInstance cannot tidy up the output here.
[[noreturn]] void stopOnLLVMError(void* diagnostics, const char* message, bool /*isCrash*/) {
  static_cast<DiagnosticsEngine*>(diagnostics)->Report(diag::err_fe_error_backend) << message;
  llvm::sys::RunInterruptHandlers();  // removes the unfinished output
  std::exit(1);
}

}  // namespace

int runQXCompiler(ArrayRef<const char*> arguments, StringRef program) {
  CompilerInstance compiler;
  if (!readArguments(compiler, arguments, program.str())) return 1;
  const FrontendOptions& options = compiler.getFrontendOpts();
  // ExecuteCompilerInvocation returns true on success, which the negation turns into exit status
  // 0. Help and version need no target, so they are answered before one is made.
  if (options.ShowHelp || options.ShowVersion) return !ExecuteCompilerInvocation(&compiler);

  llvm::ScopedFatalErrorHandler handler(stopOnLLVMError, &compiler.getDiagnostics());
  // Plugins are loaded before the LLVM options are parsed, because a plugin may register options
  // of its own.
  compiler.LoadRequestedPlugins();
  passOptionsToLLVM(options.LLVMArgs);
  if (compiler.getDiagnostics().hasErrorOccurred() || !createTarget(compiler)) return 1;

  std::unique_ptr<FrontendAction> action = CreateFrontendAction(compiler);
  // The cast comes before the wrapping, since the wrapper is not itself a CodeGenAction. The
  // pointer stays good because the wrapper owns the action. A null action gives a null pointer
  // here and is caught by the check below.
  auto* generating = dynamic_cast<CodeGenAction*>(action.get());
  if (generating) action = recordVariableLines(std::move(action), *generating);
  if (!action || !action->PrepareToExecute(compiler)) return 1;
  for (const FrontendInputFile& input : options.Inputs) compile(compiler, *action, generating, input);

  DiagnosticConsumer& diagnostics = compiler.getDiagnosticClient();
  diagnostics.finish();
  if (compiler.getDiagnosticOpts().ShowCarets) printSummary(diagnostics);
  // The count is read after finish(), in which a client such as that of -verify may still add
  // errors.
  return diagnostics.getNumErrors() != 0;
}

}  // namespace clang
