#include "simdgen/HandleLLVM/LLVMManager.h"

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
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Target/TargetMachine.h"
#include "qx/target.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/Backend/Version.h"

using namespace llvm;

namespace simdgen {

static void reportUnreadable(const std::string& Path) {
  errs() << "Cannot read the specified llvm-ir file '" << Path << "'.\n";
}

static void reportBroken() { errs() << "llvm::Module read from IR file is broken\n"; }

// The reader itself verifies a module that carries debug information, and would abort on a broken one.
static void handleReaderFailure(void* Path, const char* Reason, bool /*WantsCrashReport*/) {
  if (StringRef(Reason).startswith("Broken module")) {
    reportBroken();
  } else {
    errs() << getProgramName() << ": error: " << Reason << '\n';
    reportUnreadable(*static_cast<std::string*>(Path));
  }
  Terminate(ErrorCategory::Fatal);
}

// The text is read with its metadata first (see MetadataFirst.h). Should that fail, it is read again as it was, for a
// diagnostic that names the file's own lines.
static std::unique_ptr<Module> parseText(std::unique_ptr<MemoryBuffer> Text, SMDiagnostic& Diagnostic,
                                         LLVMContext& Context) {
  const MetadataFirst Order(Text->getBuffer());
  if (!Order.movesAnything()) return parseIR(Text->getMemBufferRef(), Diagnostic, Context);
  std::unique_ptr<WritableMemoryBuffer> Moved = Order.apply(*Text);
  Text.reset();
  if (std::unique_ptr<Module> M = parseIR(Moved->getMemBufferRef(), Diagnostic, Context)) return M;
  Order.undo(*Moved);
  return parseIR(Moved->getMemBufferRef(), Diagnostic, Context);
}

// Damaged bitcode can lead the reader to a wild pointer or a failed assertion. That is a refusal of the input, not a
// crash of ours: the run ends right after a failed read, so the reader's half-built state is never touched again.
//
// The reader runs on a thread of its own, so that what it allocates comes from another arena of the C allocator than
// what the routines allocate later. What it frees when it is done leaves holes between the module's records; in the
// same arena the routines' short-lived allocations would spread over those holes, and in a large module miss the caches
// far more often per routine than in a small one.
static std::unique_ptr<Module> parseCatchingCrashes(const std::string& Path, SMDiagnostic& Diagnostic,
                                                    LLVMContext& Context, bool& IsBitcode) {
  std::unique_ptr<Module> M;
  CrashRecoveryContext::Enable();
  CrashRecoveryContext Recovery;
  // As the reader opens a file of either kind, without a second reading of the file.
  auto read = [&] {
    ErrorOr<std::unique_ptr<MemoryBuffer>> File = MemoryBuffer::getFileOrSTDIN(Path, /*IsText=*/true);
    if (std::error_code Error = File.getError()) {
      Diagnostic = SMDiagnostic(Path, SourceMgr::DK_Error, "Could not open input file: " + Error.message());
      return;
    }
    const MemoryBufferRef Buffer = File.get()->getMemBufferRef();
    IsBitcode = isBitcode(reinterpret_cast<const unsigned char*>(Buffer.getBufferStart()),
                          reinterpret_cast<const unsigned char*>(Buffer.getBufferEnd()));
    M = IsBitcode ? parseIR(Buffer, Diagnostic, Context) : parseText(std::move(File.get()), Diagnostic, Context);
  };
  if (!Recovery.RunSafelyOnThread(read))
    Diagnostic = SMDiagnostic(Path, SourceMgr::DK_Error, "the file is damaged: its reader stopped on a fault");
  CrashRecoveryContext::Disable();
  return M;
}

static std::unique_ptr<Module> readModule(std::string Path, LLVMContext& Context, bool& IsBitcode) {
  ScopedFatalErrorHandler Handler(handleReaderFailure, &Path);
  SMDiagnostic Diagnostic;
  std::unique_ptr<Module> M = parseCatchingCrashes(Path, Diagnostic, Context, IsBitcode);
  if (!M) {
    Diagnostic.print(getProgramName(), errs());
    reportUnreadable(Path);
  }
  return M;
}

// The verifier checks that a scope's file is a file, but not that the file's name and folder are strings, and every
// reader of a source position takes them for strings. Damaged bitcode can put any node there; the text reader takes
// nothing but a string for either.
static bool fileNamesAreStrings(const Module& M) {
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
    if (isa<DIFile>(N) && N->getNumOperands() >= 2)
      for (unsigned name : {0u, 1u})
        if (N->getOperand(name) && !isa<MDString>(N->getOperand(name))) return false;
    for (const MDOperand& operand : N->operands()) visit(operand.get());
  }
  return true;
}

LLVMManager::LLVMManager() : context(std::make_unique<LLVMContext>()) {
  initializeQXTarget();
  PassRegistry* Registry = PassRegistry::getPassRegistry();
  SIMDGEN_ASSERT(Registry);
  initializeCore(*Registry);
  initializeCodeGen(*Registry);
  initializeTarget(*Registry);
  initializeSjLjEHPreparePass(*Registry);
  initializeAtomicExpandPass(*Registry);
  initializeTargetLibraryInfoWrapperPassPass(*Registry);
  initializeLoopInfoWrapperPassPass(*Registry);
}

LLVMManager::~LLVMManager() = default;

bool LLVMManager::loadModule(const std::string& Path) {
  bool IsBitcode = false;
  module = readModule(Path, *context, IsBitcode);
  if (!module) return false;

  // A module that still carries the current debug information version has been verified by the reader: it keeps the
  // version only when it was current on reading, and nothing has changed the module since.
  bool HasBrokenDebugInfo = false;  // reported, but no reason to stop
  if (getDebugMetadataVersionFromModule(*module) != DEBUG_METADATA_VERSION &&
      verifyModule(*module, &errs(), &HasBrokenDebugInfo)) {
    reportBroken();
    return false;
  }
  // Broken debug information is dropped, as the reader drops it, so that nothing later trips over it.
  if (!HasBrokenDebugInfo && IsBitcode && !fileNamesAreStrings(*module)) {
    errs() << "invalid file name in debug information\n";
    HasBrokenDebugInfo = true;
  }
  if (HasBrokenDebugInfo) {
    errs() << getProgramName() << ": warning: ignoring invalid debug info in " << Path << '\n';
    StripDebugInfo(*module);
  }
  return createTargetMachine();
}

bool LLVMManager::createTargetMachine() {
  const std::string& Triple = module->getTargetTriple();
  std::string Error;
  const Target* QX = lookupTargetExactly(Triple, Error);
  if (!QX) {
    errs() << Error << '\n';
    return false;
  }
  targetMachine.reset(
      QX->createTargetMachine(Triple, "", "", TargetOptions(), Reloc::Static, CodeModel::Medium, CodeGenOpt::None));
  if (!targetMachine) errs() << "Cannot create target machine.\n";
  // LLVM's default would align 64-bit integers to 4 bytes.
  if (targetMachine && module->getDataLayoutStr().empty()) module->setDataLayout(targetMachine->createDataLayout());
  return targetMachine != nullptr;
}

}  // namespace simdgen
