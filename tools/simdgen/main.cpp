// simdgen reads one LLVM IR module and writes one assembly file for the QX processor.

#include <cstdlib>
#include <new>

#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/ManagedStatic.h"
#include "llvm/Support/PrettyStackTrace.h"
#include "llvm/Support/Signals.h"
#include "llvm/Support/StringSaver.h"
#include "option/option_help.h"
#include "option/options.h"
#include "option/settings.h"
#include "simdgen/Backend/Arguments.h"
#include "simdgen/Backend/CodeEmit.h"
#include "simdgen/Backend/Compiler.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/Backend/Option.h"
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
  LLVMStartup(int Argc, const char* const* Argv) {
    // The handler has to be in place before the stack-trace entry installs LLVM's signal handlers.
    exitOnBrokenPipe();
    StackTrace.emplace(Argc, Argv);
    EnablePrettyStackTrace();
  }
  LLVMStartup(const LLVMStartup&) = delete;
  ~LLVMStartup() { llvm_shutdown(); }

  static void enableCrashStackTrace(const char* ProgramPath) {
    sys::PrintStackTraceOnErrorSignal(ProgramPath);
    install_out_of_memory_new_handler();
  }

 private:
  Optional<PrettyStackTraceProgram> StackTrace;
};

// Asks for a report about this program, not about LLVM, should it crash within a C++ scope.
class OwnCrashMessage {
 public:
  OwnCrashMessage() { setBugReportMsg(CrashMessage); }
  ~OwnCrashMessage() { setBugReportMsg(Saved); }

 private:
  const char* Saved = getBugReportMsg();
};

void printVersion(raw_ostream& OS) { OS << getBuildString() << '\n'; }

// Moves the two-dash options that LLVM knows, with their values, out of `All`.
Arguments takeLLVMOptions(Arguments& All) {
  Arguments Taken{All.front()}, Left{All.front()};
  bool IsValue = false;
  for (const char* Argument : makeArrayRef(All).drop_front()) {
    StringRef Text = Argument;
    cl::Option* Known =
        !IsValue && Text.consume_front("--") ? cl::getRegisteredOptions().lookup(Text.split('=').first) : nullptr;
    (Known || IsValue ? Taken : Left).push_back(Argument);
    IsValue = Known && Known->getValueExpectedFlag() == cl::ValueRequired && !Text.contains('=');
  }
  All = Left;
  return Taken;
}

// --help and --version end the process here. Errors do not: the option keeps its default.
void parseLLVMOptions(const Arguments& Options) {
  cl::SetVersionPrinter(printVersion);
  // --help lists the back end's own options after LLVM's. The text is made only then, so that it changes nothing of
  // an ordinary run, down to the layout of its memory.
  if (llvm::any_of(Options,
                   [](StringRef Option) { return Option.startswith("--help") || Option.startswith("-help"); })) {
    static const std::string BackEndHelp = option_help_text();
    static cl::extrahelp BackEndOptions(BackEndHelp);
  }
  cl::HideUnrelatedOptions(getProgramOptionCategory());
  cl::ParseCommandLineOptions(Options.size(), Options.data(), Overview, &nulls(), nullptr,
                              /*LongOptionsUseDoubleDash=*/true);
}

void parseCommandLine(const Arguments& All) {
  Arguments BackEndOptions = All;
  parseLLVMOptions(takeLLVMOptions(BackEndOptions));
  if (DumpCrashStackTrace) LLVMStartup::enableCrashStackTrace(All.front());
  traceBackEndErrorsOnRequest();

  OwnCrashMessage Message;
  process_compiler_options(BackEndOptions.size(), BackEndOptions.data());
  if (GLOB_verbose_mode > 0) {
    interleave(All, errs(), " ");
    errs() << '\n';
  }
}

void compile() {
  // Options without an input file, such as two -o: the line that follows names no file, so this one says why.
  if (!GLOB_source_file_name)
    reportFatalError(std::string(GLOB_drv_name ? GLOB_drv_name : "simdgen") +
                     ": error: no input file\nCannot read the specified llvm-ir file ''.\n");
  // The module and its context live until the process ends, which gives their memory back at once: freeing them piece
  // by piece costs a few per cent of a compilation at -O0. The static keeps them reachable for the leak checker.
  static LLVMManager& Manager = *new LLVMManager;
  if (!Manager.loadModule(GLOB_source_file_name)) Terminate(ErrorCategory::Fatal);

  OwnCrashMessage Message;
  open_asm_output_file();
  // A crash leaves no half-written file either.
  if (const char* Temporary = asm_output_temporary_name()) sys::RemoveFileOnSignal(Temporary);
  runCodeEmitPipeline(*Manager.getModule(), *Manager.getTargetMachine());
  close_asm_output_file();
}

}  // namespace

int main(int Argc, const char** Argv) {
  LLVMStartup Startup(Argc, Argv);
  std::unique_ptr<ORXVectorizer> Controller;
  installController(Controller);

  // A fatal error exits where it happens, and no destructor runs. There is no recovery point to jump back to: the
  // stack stays as it was, so that what it holds is still reachable to the leak checker when the process ends.

  setReportAddress(HasSupportAddress ? "<" SIMDGEN_SUPPORT_ADDRESS ">" : nullptr);
  setDriverName(setProgramName("simdgen"));
  // LLVM's containers and ours alike end a run that memory fails with the one message that names the input.
  install_out_of_memory_handler();
  // Where the new handler is taken away (while the reader works), LLVM's failure ends as it would with no handler.
  install_bad_alloc_error_handler([](void*, const char*, bool) {
    if (!std::get_new_handler()) std::abort();
    fatal_out_of_memory("malloc");
  });

  // Settings keep pointing into the arguments.
  BumpPtrAllocator ArgumentTexts;
  StringSaver Saver(ArgumentTexts);
  Arguments All(Argv, Argv + Argc);
  expandResponseFiles(getProgramName(), Saver, All);

  parseCommandLine(All);
  compile();
  shutdownController(Controller);
  return 0;
}
