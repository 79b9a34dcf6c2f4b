#include "simdgen/Backend/CodeEmit.h"

#include "Backend/AtomicUpdateLoops.h"
#include "Backend/ConstantTests.h"
#include "Backend/CounterSteps.h"
#include "ILGen/Unsupported.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/CodeGen/Passes.h"
#include "llvm/Demangle/Demangle.h"
#include "llvm/IR/DebugInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/Target/TargetMachine.h"
#include "option/settings.h"
#include "simdgen/Backend/Compiler.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/Backend/Option.h"
#include "simdgen/ILGen/ILGen.h"

using namespace llvm;
using namespace simdgen;
using namespace simdgen::ilgen;

static option::internal<bool> DumpLLVMIR("dump-llvm-ir", cl::desc("Dump llvm-ir pre orx-il generation"));

static void emitFunction(EmitDriver& Driver, ILGenModule& Module, Function& F, const TargetLibraryInfo& TLI) {
  DominatorTree Dominators(F);
  LoopInfo Loops(Dominators);
  std::string Name = F.getName().str();
  ILGenFunction* Generator = nullptr;
  Driver.emitFunction(Name, demangle(Name), [&](ORXVectorizer&) {
    Generator = createILGenFunction(Module, F, TLI, Loops);
    return true;
  });
  deleteILGenFunction(Generator);
}

// The driver gives -finstrument-functions to clang too, and the hooks must not be called twice. Clang declares the
// entry hook wherever it instrumented a function; the calls themselves may be gone, inlined from the module's own
// definition of the hook, which instrumenting once more would make call itself.
static bool isInstrumented(const Module& M) { return M.getFunction(P2OPT_profile_func_enter) != nullptr; }

static void EmitAssembly(Module& M, function_ref<const TargetLibraryInfo&(Function&)> GetTLI) {
  if (DumpLLVMIR) M.print(indentedDbgs(), nullptr);
  expandAtomicUpdateLoops(M);
  if (isInstrumented(M)) P2OPT_profile_instrument_functions = false;
  answerConstantTests(M);

  // Each routine's debug information is read as it is converted; the finder's survey of the module is the
  // controller's, and the conversion does not read it.
  ILGenModule* Generator = nullptr;
  EmitDriver Driver([&](ORXVectorizer&) {
    deleteILGenModule(Generator);
    return true;
  });
  // Before the module's conversion begins, which places every instruction of the module in the source.
  if (P2OPT_opt_level > 0)
    for (Function& F : M)
      if (!F.isDeclarationForLinker()) rejoinCounterSteps(F);
  DebugInfoFinder Finder;
  Finder.processModule(M);
  Driver.emitModule([&](ORXVectorizer& Controller) {
    Generator = createILGenModule(M, Controller, Finder);
    return true;
  });
  for (Function& F : M)
    if (!F.isDeclarationForLinker()) emitFunction(Driver, *Generator, F, GetTLI(F));
}

namespace llvm {
void initializeSimdGenPass(PassRegistry&);
void initializeSimdGenPassConfigPass(PassRegistry&);
}  // namespace llvm

namespace {

class SimdGen : public ModulePass {
 public:
  static inline char ID;

  SimdGen() : ModulePass(ID) { initializeSimdGenPass(*PassRegistry::getPassRegistry()); }

  StringRef getPassName() const override { return "QX SimdGen"; }
  bool doInitialization(Module&) override { return false; }
  bool doFinalization(Module&) override { return false; }

  void getAnalysisUsage(AnalysisUsage& Usage) const override {
    Usage.addRequired<TargetLibraryInfoWrapperPass>();
    Usage.addRequired<LoopInfoWrapperPass>();
  }

  bool runOnModule(Module& M) override {
    auto& Libraries = getAnalysis<TargetLibraryInfoWrapperPass>();
    EmitAssembly(M, [&](Function& F) -> const TargetLibraryInfo& { return Libraries.getTLI(F); });
    return true;
  }
};

// Adds the other passes when the run starts. It is no TargetPassConfig, so the atomic expansion pass finds no target
// and leaves atomic instructions to the conversion.
class SimdGenPassConfig : public ImmutablePass {
 public:
  static inline char ID;

  SimdGenPassConfig() : ImmutablePass(ID) {
    SIMDGEN_INTERNAL_ERROR("Trying to contruct SimdGenPassConfig without a pass manager.");
  }

  SimdGenPassConfig(legacy::PassManagerBase& PM, TargetMachine& TM) : ImmutablePass(ID), PM(&PM), TM(&TM) {
    initializeSimdGenPassConfigPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override { return "Configuration of QX SimdGen"; }

  bool doInitialization(Module&) override {
    SIMDGEN_ASSERT(TM);
    PM->add(createSjLjEHPreparePass(TM));
    PM->add(createAtomicExpandPass());
    PM->add(new SimdGen());
    return false;
  }
  bool doFinalization(Module&) override { return false; }

 private:
  legacy::PassManagerBase* PM = nullptr;
  TargetMachine* TM = nullptr;
};

}  // namespace

INITIALIZE_PASS(SimdGen, "qx-simdgen", "QX SimdGen", false, false)
INITIALIZE_PASS(SimdGenPassConfig, "qx-simdgen-config", "QX SimdGen Pass Config", false, false)

// The preparation of exception handling knows only landing pads: a funclet pad (catchswitch, catchpad, cleanuppad)
// would send it through a null unwind context, so such a routine is refused before it runs.
static void refuseFuncletPads(const Module& M) {
  for (const Function& F : M)
    for (const BasicBlock& Block : F)
      if (const Instruction* Pad = Block.getFirstNonPHI(); Pad && Pad->isEHPad() && !isa<LandingPadInst>(Pad))
        reportUnsupportedValue(*Pad, "Funclet-based exception handling is not supported.");
}

void simdgen::runCodeEmitPipeline(Module& M, TargetMachine& TM) {
  refuseFuncletPads(M);
  legacy::PassManager PM;
  PM.add(createTargetTransformInfoWrapperPass(TM.getTargetIRAnalysis()));
  PM.add(new SimdGenPassConfig(PM, TM));
  PM.run(M);
}
