#include "simdgen/HandleLLVM/LLVMManager.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <new>

#include "HandleLLVM/MetadataFirst.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/IR/DebugInfo.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/InitializePasses.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/PassRegistry.h"
#include "llvm/Support/CrashRecoveryContext.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Target/TargetMachine.h"
#include "qx/target.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/Backend/Sanitizer.h"
#include "simdgen/Backend/Version.h"

using namespace llvm;

namespace simdgen {

namespace {

// Every message about the input begins with its name.
raw_ostream& errorAbout(const std::string& Path) { return errs() << getProgramName() << ": " << Path << ": error: "; }

void reportUnreadable(const std::string& Path) {
  errs() << "Cannot read the specified llvm-ir file '" << Path << "'.\n";
}

// The verifier's findings, the first line of which says what is wrong.
void reportBroken(const std::string& Path, StringRef Findings) {
  if (!Findings.empty()) errorAbout(Path) << Findings << (Findings.endswith("\n") ? "" : "\n");
  errorAbout(Path) << "llvm::Module read from IR file is broken\n";
}

// LLVM's assertions and the C library's own checks write to the standard error before they abort. For a damaged file
// that text is noise in front of the refusal, so while the reader runs the standard error goes to a file of its own,
// and what it holds is passed on only when the reader comes back.
class HeldStandardError {
 public:
  HeldStandardError() {
    Saved = dup(STDERR_FILENO);
    Held = memfd_create("standard-error", MFD_CLOEXEC);
    if (Saved >= 0 && Held >= 0 && dup2(Held, STDERR_FILENO) >= 0) return;
    closeBoth();
  }
  HeldStandardError(const HeldStandardError&) = delete;
  ~HeldStandardError() { errs() << take(); }

  // Gives the standard error back, and what was written to it meanwhile.
  std::string take() {
    std::string Text;
    if (!restore()) return Text;
    char Buffer[4096];
    lseek(Held, 0, SEEK_SET);
    for (ssize_t Count; (Count = read(Held, Buffer, sizeof Buffer)) > 0;) Text.append(Buffer, Count);
    closeBoth();
    return Text;
  }

  // Gives the standard error back and drops what it held. Safe after a fault: it neither allocates nor locks.
  void drop() {
    if (restore()) closeBoth();
  }

 private:
  bool restore() { return Saved >= 0 && dup2(Saved, STDERR_FILENO) >= 0; }
  void closeBoth() {
    if (Saved >= 0) close(Saved);
    if (Held >= 0) close(Held);
    Saved = Held = -1;
  }

  int Saved = -1, Held = -1;
};

// A damaged count in bitcode, such as an attribute index near 2^31, has the reader fill gigabytes of memory for a file
// of a few hundred bytes, for minutes. While it reads, the process may grow by a generous multiple of the file's size
// and no more: past that an allocation fails, which ends the reader like a fault. The sanitizers' shadow memory takes
// more address space than any limit would leave.
class ReaderMemoryLimit {
 public:
  explicit ReaderMemoryLimit(const std::string& Path) {
    constexpr rlim_t Least = rlim_t(4) << 30, PerByte = 100;
    uint64_t FileSize = 0;
    if (HasAddressSanitizer || sys::fs::file_size(Path, FileSize) || getrlimit(RLIMIT_AS, &Saved) != 0) return;
    std::ifstream Statm("/proc/self/statm");
    rlim_t Pages = 0;
    if (!(Statm >> Pages)) return;
    rlimit Limited = Saved;
    Limited.rlim_cur = Pages * sysconf(_SC_PAGESIZE) + std::max(Least, rlim_t(FileSize) * PerByte);
    if (Saved.rlim_cur != RLIM_INFINITY && Saved.rlim_cur <= Limited.rlim_cur) return;
    IsSet = setrlimit(RLIMIT_AS, &Limited) == 0;
  }
  ReaderMemoryLimit(const ReaderMemoryLimit&) = delete;
  ~ReaderMemoryLimit() {
    if (IsSet) setrlimit(RLIMIT_AS, &Saved);
  }

 private:
  rlimit Saved{};
  bool IsSet = false;
};

// Memory that runs out while the reader works is a damaged count's doing, as above: it ends the reader as a fault
// does, whose refusal names the damaged file, and not the run with the message of a machine short of memory, which
// the held standard error would swallow besides.
class ReaderOutOfMemory {
 public:
  ReaderOutOfMemory() : Saved(std::set_new_handler(nullptr)) {}
  ReaderOutOfMemory(const ReaderOutOfMemory&) = delete;
  ~ReaderOutOfMemory() { std::set_new_handler(Saved); }

 private:
  std::new_handler Saved;
};

// What the reader's thread hands back.
struct Reading {
  std::string Path;
  HeldStandardError* StandardError = nullptr;
  std::unique_ptr<Module> M;
  SMDiagnostic Diagnostic;
  bool IsBitcode = false;
  std::string Findings;  // of the verifier, when the module is broken
  bool HasBrokenDebugInfo = false;
  bool HasBadFileNames = false;
};

// The reader itself verifies a module that carries debug information, and would abort on a broken one.
void handleReaderFailure(void* Data, const char* Reason, bool /*WantsCrashReport*/) {
  Reading& R = *static_cast<Reading*>(Data);
  const std::string Held = R.StandardError->take();
  if (StringRef(Reason).startswith("Broken module")) {
    reportBroken(R.Path, Held);
  } else {
    errs() << Held;
    errorAbout(R.Path) << Reason << '\n';
    reportUnreadable(R.Path);
  }
  Terminate(ErrorCategory::Fatal);
}

// A fault means that the reader went through memory that it did not own: nothing of the process can be trusted any
// more, not even the allocator, so it ends here, with what the refusal needs and nothing else.
[[noreturn]] void endAfterFault(const std::string& Path) {
  auto put = [](const char* Text, size_t Size) {
    for (ssize_t Written; Size > 0 && (Written = write(STDERR_FILENO, Text, Size)) > 0; Size -= Written)
      Text += Written;
  };
  auto putText = [&](StringRef Text) { put(Text.data(), Text.size()); };
  putText(getProgramName());
  putText(": ");
  putText(Path);
  putText(": error: the file is damaged: its reader stopped on a fault\nCannot read the specified llvm-ir file '");
  putText(Path);
  putText("'.\n");
  _exit(EXIT_FAILURE);
}

// The text is read with its metadata first (see MetadataFirst.h). Should that fail, it is read again as it was, for a
// diagnostic that names the file's own lines.
std::unique_ptr<Module> parseText(std::unique_ptr<MemoryBuffer> Text, SMDiagnostic& Diagnostic, LLVMContext& Context) {
  const MetadataFirst Order(Text->getBuffer());
  if (!Order.movesAnything()) return parseIR(Text->getMemBufferRef(), Diagnostic, Context);
  std::unique_ptr<WritableMemoryBuffer> Moved = Order.apply(*Text);
  Text.reset();
  if (std::unique_ptr<Module> M = parseIR(Moved->getMemBufferRef(), Diagnostic, Context)) return M;
  Order.undo(*Moved);
  return parseIR(Moved->getMemBufferRef(), Diagnostic, Context);
}

// The verifier checks that some scopes' file is a file, but not a lexical block's or a variable's, nor that the file's
// name and folder are strings, and every reader of a source position takes them for what they should be. Damaged
// bitcode can put any node there; the text reader takes nothing else.
bool filesAreFiles(const Module& M) {
  SmallVector<const MDNode*, 64> work;
  SmallPtrSet<const MDNode*, 32> seen;
  auto visit = [&](const Metadata* MD) {
    if (const auto* N = dyn_cast_or_null<MDNode>(MD))
      if (seen.insert(N).second) work.push_back(N);
  };
  for (const NamedMDNode& named : M.named_metadata())
    for (const MDNode* N : named.operands()) visit(N);
  SmallVector<std::pair<unsigned, MDNode*>, 4> attached;
  for (const Function& F : M) {
    F.getAllMetadata(attached);
    for (const auto& [kind, N] : attached) visit(N);
    for (const Instruction& I : instructions(F)) {
      I.getAllMetadata(attached);
      for (const auto& [kind, N] : attached) visit(N);
      if (const auto* described = dyn_cast<DbgVariableIntrinsic>(&I)) visit(described->getRawVariable());
    }
  }
  while (!work.empty()) {
    const MDNode* N = work.pop_back_val();
    const Metadata* file = nullptr;
    if (const auto* scope = dyn_cast<DIScope>(N); scope && !isa<DIFile>(N)) file = scope->getRawFile();
    if (const auto* variable = dyn_cast<DIVariable>(N)) file = variable->getRawFile();
    if (file && !isa<DIFile>(file)) return false;
    if (isa<DIFile>(N) && N->getNumOperands() >= 2)
      for (unsigned name : {0u, 1u})
        if (N->getOperand(name) && !isa<MDString>(N->getOperand(name))) return false;
    for (const MDOperand& operand : N->operands()) visit(operand.get());
  }
  return true;
}

// Reads the file, as the reader opens a file of either kind but without a second reading of it, and verifies what it
// read. Both look at what may be damaged, so both run under the trap.
void readAndVerify(Reading& R, LLVMContext& Context) {
  ErrorOr<std::unique_ptr<MemoryBuffer>> File = MemoryBuffer::getFileOrSTDIN(R.Path, /*IsText=*/true);
  if (std::error_code Error = File.getError()) {
    R.Diagnostic = SMDiagnostic(R.Path, SourceMgr::DK_Error, "Could not open input file: " + Error.message());
    return;
  }
  const MemoryBufferRef Buffer = File.get()->getMemBufferRef();
  R.IsBitcode = isBitcode(reinterpret_cast<const unsigned char*>(Buffer.getBufferStart()),
                          reinterpret_cast<const unsigned char*>(Buffer.getBufferEnd()));
  R.M = R.IsBitcode ? parseIR(Buffer, R.Diagnostic, Context) : parseText(std::move(File.get()), R.Diagnostic, Context);
  if (!R.M) return;

  // A module that still carries the current debug information version has been verified by the reader: it keeps the
  // version only when it was current on reading, and nothing has changed the module since.
  raw_string_ostream Findings(R.Findings);
  if (getDebugMetadataVersionFromModule(*R.M) != DEBUG_METADATA_VERSION &&
      verifyModule(*R.M, &Findings, &R.HasBrokenDebugInfo))
    return;
  R.Findings.clear();
  // Broken debug information is dropped, as the reader drops it, so that nothing later trips over it.
  R.HasBadFileNames = !R.HasBrokenDebugInfo && R.IsBitcode && !filesAreFiles(*R.M);
  if (R.HasBrokenDebugInfo || R.HasBadFileNames) StripDebugInfo(*R.M);
}

// Damaged bitcode can lead the reader or the verifier to a wild pointer or a failed assertion. That is a refusal of
// the input, not a crash of ours.
//
// The reader runs on a thread of its own, so that what it allocates comes from another arena of the C allocator than
// what the routines allocate later. What it frees when it is done leaves holes between the module's records; in the
// same arena the routines' short-lived allocations would spread over those holes, and in a large module miss the caches
// far more often per routine than in a small one.
void readCatchingCrashes(Reading& R, LLVMContext& Context) {
  const ReaderMemoryLimit Limit(R.Path);
  const ReaderOutOfMemory OutOfMemory;
  HeldStandardError StandardError;
  R.StandardError = &StandardError;
  ScopedFatalErrorHandler Handler(handleReaderFailure, &R);
  CrashRecoveryContext::Enable();
  CrashRecoveryContext Recovery;
  if (!Recovery.RunSafelyOnThread([&] { readAndVerify(R, Context); })) {
    StandardError.drop();
    endAfterFault(R.Path);
  }
  CrashRecoveryContext::Disable();
}

}  // namespace

LLVMManager::LLVMManager() : context(std::make_unique<LLVMContext>()) {
  initializeQXTarget();
  PassRegistry* Registry = registry = PassRegistry::getPassRegistry();
  SIMDGEN_ASSERT(Registry);
  initializeCore(*Registry);
  initializeCodeGen(*Registry);
  initializeTarget(*Registry);
  initializeSjLjEHPreparePass(*Registry);
  initializeAtomicExpandPass(*Registry);
  initializeTargetLibraryInfoWrapperPassPass(*Registry);
  initializeLoopInfoWrapperPassPass(*Registry);
}

// The target machine and the module refer to the context, so they go first.
LLVMManager::~LLVMManager() {
  targetMachine.reset();
  module.reset();
}

bool LLVMManager::loadModule(const std::string& Path) {
  Reading R;
  R.Path = Path;
  readCatchingCrashes(R, *context);
  module = std::move(R.M);
  if (!module) {
    R.Diagnostic.print(getProgramName(), errs());
    reportUnreadable(Path);
    return false;
  }
  if (!R.Findings.empty()) {
    reportBroken(Path, R.Findings);
    return false;
  }
  if (R.HasBadFileNames) errs() << "invalid file name in debug information\n";
  if (R.HasBrokenDebugInfo || R.HasBadFileNames)
    errs() << getProgramName() << ": warning: ignoring invalid debug info in " << Path << '\n';
  return createTargetMachine(Path);
}

bool LLVMManager::createTargetMachine(const std::string& Path) {
  const std::string& Triple = module->getTargetTriple();
  std::string Error;
  const Target* QX = lookupTargetExactly(Triple, Error);
  if (!QX) {
    errorAbout(Path) << Error << "\n";
    return false;
  }
  targetMachine.reset(
      QX->createTargetMachine(Triple, "", "", TargetOptions(), Reloc::Static, CodeModel::Medium, CodeGenOpt::None));
  if (!targetMachine) errorAbout(Path) << "Cannot create target machine.\n";
  // LLVM's default would align 64-bit integers to 4 bytes.
  if (targetMachine && module->getDataLayoutStr().empty()) module->setDataLayout(targetMachine->createDataLayout());
  return targetMachine != nullptr;
}

}  // namespace simdgen
