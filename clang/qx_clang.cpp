// The program qx-clang: the driver, and the compiler that the driver starts as "qx-clang -cc1".

#include "qx_clang.h"

#include <unistd.h>

#include <cstdlib>
#include <new>

#include "clang/Basic/Stack.h"
#include "clang/Driver/Compilation.h"
#include "clang/Driver/Driver.h"
#include "clang/Driver/Tool.h"
#include "clang/Frontend/CompilerInvocation.h"
#include "clang/Frontend/TextDiagnosticPrinter.h"
#include "driver/compilation.h"
#include "driver/options.h"
#include "frontend/cc1.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/Process.h"
#include "llvm/Support/VirtualFileSystem.h"
#include "llvm/Support/WithColor.h"
#include "qx/target.h"

namespace clang {
namespace {

using namespace driver;

constexpr char DefaultTarget[] = "qx";

bool namesForeignTarget(ArrayRef<const char*> argv) {
  for (size_t i = argv.size() - 1; i > 0; --i)
    if (StringRef(argv[i - 1]) == "-triple") return !llvm::isQXTriple(llvm::Triple(argv[i]));
  return false;
}

// Runs one of the driver's own jobs. Those for other processors are the installed clang's.
int runJob(ArrayRef<const char*> argv, ArrayRef<const char*> unexpandedArgv, StringRef program) {
  if (namesForeignTarget(argv)) {
    std::vector<StringRef> arguments(unexpandedArgv.begin(), unexpandedArgv.end());
    arguments[0] = INSTALLED_CLANG;
    return llvm::sys::ExecuteAndWait(INSTALLED_CLANG, arguments);
  }
  if (StringRef(argv[1]) == "-cc1") return runQXCompiler(argv.drop_front(2), program);
  llvm::WithColor::error() << "the QX target has no integrated assembler; use '-fno-integrated-as'\n";
  return 1;
}

// The folder that the program was started from, which differs from its own when it is reached through a link.
std::string installedDirectory(StringRef argv0) {
  SmallString<128> path(argv0);
  if (!llvm::sys::path::has_parent_path(path))
    if (auto found = llvm::sys::findProgramByName(path)) path = *found;
  llvm::sys::fs::make_absolute(path);
  return llvm::sys::path::parent_path(path).str();
}

bool dependsOn(const Action& action, const Action& earlier) {
  return &action == &earlier ||
         llvm::any_of(action.inputs(), [&](const Action* input) { return dependsOn(*input, earlier); });
}

// clang's compiler writes the object or assembly itself, and removes it when it fails. Here a later job writes it,
// which does not run when an earlier step of its file fails: its output is removed as well, so that an object of an
// earlier run cannot pass for this one's. A link's output is left as clang leaves it.
void removeOutputsAfter(const Compilation& compilation, const Command& failed) {
  if (compilation.getDriver().isSaveTempsEnabled()) return;
  for (const Command& job : compilation.getJobs()) {
    const Action& action = job.getSource();
    if (&job != &failed && !isa<LinkJobAction, StaticLibJobAction>(action) && dependsOn(action, failed.getSource()))
      compilation.CleanupFileMap(compilation.getResultFiles(), cast<JobAction>(&action), /*IssueErrors=*/true);
  }
}

int execute(Driver& driver, Compilation& compilation) {
  SmallVector<std::pair<int, const Command*>, 4> failures;
  int status = driver.ExecuteCompilation(compilation, failures);
  for (auto [result, command] : failures) removeOutputsAfter(compilation, *command);
  for (auto [result, command] : failures) {
    if (status == 0) status = result < 0 ? 1 : result;
    // A reproducer is preprocessed source, which helps only when clang itself has crashed.
    if (result < 0 && command->getCreator().hasGoodDiagnostics()) {
      driver.generateCompilationDiagnostics(compilation, *command);
      break;
    }
  }
  return status;
}

int runDriver(SmallVectorImpl<const char*>& argv, StringRef program) {
  ParsedClangName name = ToolChain::getTargetAndModeFromProgramName(argv[0]);
  if (name.DriverMode) argv.insert(argv.begin() + 1, name.DriverMode);

  IntrusiveRefCntPtr<DiagnosticOptions> options = CreateAndPopulateDiagOpts(argv);
  auto* printer = new TextDiagnosticPrinter(llvm::errs(), options.get());
  printer->setPrefix(llvm::sys::path::stem(program).str());
  DiagnosticsEngine diagnostics(new DiagnosticIDs, options, printer);
  ProcessWarningOptions(diagnostics, *options, /*ReportDiags=*/false);

  Driver driver(program, DefaultTarget, diagnostics);
  driver.setInstalledDir(installedDirectory(argv[0]));
  driver.setTargetAndMode(name);

  std::unique_ptr<Compilation> compilation = buildCompilation(driver, argv);
  int status = compilation->containsError() ? 1 : execute(driver, *compilation);
  printer->finish();
  return status == 0 && diagnostics.hasErrorOccurred() ? 1 : status;
}

[[noreturn]] void reportOutOfMemory() {
  static constexpr char Message[] = "qx-clang: error: out of memory\n";
  (void)!::write(2, Message, sizeof Message - 1);
  std::_Exit(1);
}

}  // namespace

int qxClangMain(int argc, const char** argv) {
  noteBottomOfStack();
  llvm::InitLLVM process(argc, argv);
  // Memory that runs out, also while a response file that never ends (@/dev/zero) is read, is an error, not a crash.
  std::set_new_handler(reportOutOfMemory);
  llvm::install_bad_alloc_error_handler([](void*, const char*, bool) { reportOutOfMemory(); });
  if (llvm::sys::Process::FixupStandardFileDescriptors()) return 1;
  llvm::initializeQXTarget();
  driver::options::addQXOptions();

  llvm::BumpPtrAllocator allocator;
  llvm::StringSaver saver(allocator);
  SmallVector<const char*, 256> arguments(argv, argv + argc);
  llvm::cl::ExpandResponseFiles(saver, llvm::cl::TokenizeGNUCommandLine, arguments);

  std::string program = llvm::sys::fs::getMainExecutable(argv[0], reinterpret_cast<void*>(&qxClangMain));
  if (arguments.size() > 1 && StringRef(arguments[1]).startswith("-cc1"))
    return runJob(arguments, llvm::makeArrayRef(argv, argc), program);
  return runDriver(arguments, program);
}

}  // namespace clang
