// The QX target machine: a data layout, the exception context's word size and its changes to clang's pipeline.
// It has no code generator; that is simdgen.

#include "qx/target.h"

#include "llvm/ADT/Triple.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/MC/MCAsmInfoELF.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/Transforms/Utils/LoopUtils.h"
#include "qx/builtins.h"
#include "qx/legalize/legalize.h"

namespace llvm {
namespace {

constexpr char ArchName[] = "qx";

Target& theQXTarget() {
  static Target target;
  return target;
}

struct QXAsmInfo : MCAsmInfoELF {
  QXAsmInfo(const Triple&, const MCTargetOptions&) {
    CodePointerSize = CalleeSaveStackSlotSize = MaxInstLength = MinInstAlignment = 8;
    ExceptionsType = ExceptionHandling::SjLj;
  }
};

void finishModuleBeforeWriter(StringRef pass, Any unit) {
  if (pass != "PrintModulePass" && !pass.endswith("BitcodeWriterPass")) return;
  Module& module = const_cast<Module&>(*any_cast<const Module*>(unit));
  bindQXBuiltinsToIntrinsics(module);
  legalizeForSimdgen(module);
}

void turnOffByDefault(StringRef name) {
  cl::Option* option = cl::getRegisteredOptions().lookup(name);
  if (option && option->getNumOccurrences() == 0) option->addOccurrence(0, name, "false");
}

// Two of LLVM's passes save a load by handing its value on from the iteration before. On a vector processor that is a
// bad trade: the value becomes a dependence between iterations, and the loop stays scalar.
void keepLoadsInTheirIterations(PassBuilder& builder) {
  turnOffByDefault("enable-load-in-loop-pre");
  builder.getPassInstrumentationCallbacks()->registerShouldRunOptionalPassCallback(
      [](StringRef pass, const Any&) { return pass != "LoopLoadEliminationPass"; });
}

// A pragma that asks for vectorising (`omp simd`, `clang loop vectorize`) forces LLVM's loop vectoriser, which then
// makes vector types that simdgen does not take, whether or not the user named that vectoriser. The loop is simdgen's
// to vectorise, so to LLVM it is marked as done; that also spares the warning that LLVM could not do what was asked.
struct LeaveForcedLoopsToSimdgen : PassInfoMixin<LeaveForcedLoopsToSimdgen> {
  PreservedAnalyses run(Function& function, FunctionAnalysisManager& analyses) {
    for (Loop* loop : analyses.getResult<LoopAnalysis>(function).getLoopsInPreorder())
      if (hasVectorizeTransformation(loop) == TM_ForcedByUser)
        addStringMetadataToLoop(loop, "llvm.loop.isvectorized", 1);
    return PreservedAnalyses::all();
  }
};

class QXTargetMachine : public TargetMachine {
 public:
  QXTargetMachine(const Target& target, const Triple& triple, StringRef cpu, StringRef features,
                  const TargetOptions& options, Optional<Reloc::Model> relocation, Optional<CodeModel::Model> model,
                  CodeGenOpt::Level level, bool /*jit*/)
      : TargetMachine(target, QXDataLayout, triple, cpu, features, options) {
    RM = relocation.getValueOr(Reloc::Static);
    CMModel = model.getValueOr(CodeModel::Medium);
    OptLevel = level;
    AsmInfo = std::make_unique<QXAsmInfo>(triple, options.MCOptions);
  }

  // The exception pointer travels through the data words of the function context.
  unsigned getSjLjDataSize() const override { return 64; }

  // The last place that the pipeline offers is too early: dead globals are removed after it, and once "llvm.used" is
  // gone that would include those marked as used. So it only arranges for the work to be done just before the module is
  // written. Under -disable-llvm-passes there is no pipeline, and nothing is done.
  void registerPassBuilderCallbacks(PassBuilder& builder) override {
    keepLoadsInTheirIterations(builder);
    // One access for both arms of a condition goes through a pointer that may lead anywhere.
    turnOffByDefault("sink-common-insts");
    builder.registerVectorizerStartEPCallback(
        [](FunctionPassManager& passes, OptimizationLevel) { passes.addPass(LeaveForcedLoopsToSimdgen()); });
    builder.registerOptimizerLastEPCallback([&builder](ModulePassManager&, OptimizationLevel) {
      builder.getPassInstrumentationCallbacks()->registerBeforeNonSkippedPassCallback(finishModuleBeforeWriter);
    });
  }
};

}  // namespace

bool isQXTriple(const Triple& triple) { return triple.getArchName() == ArchName; }

void initializeQXTarget() {
  RegisterTarget<Triple::UnknownArch> information(theQXTarget(), ArchName, "QX vector processor", "QX");
  RegisterTargetMachine<QXTargetMachine> machine(theQXTarget());
  RegisterMCAsmInfo<QXAsmInfo> machineCode(theQXTarget());
}

const Target* lookupTargetExactly(const std::string& triple, std::string& error) {
  const Target* target = TargetRegistry::lookupTarget(triple, error);
  if (target != &theQXTarget() || isQXTriple(Triple(triple))) return target;
  error = "No available targets are compatible with triple \"" + triple + "\"";
  return nullptr;
}

}  // namespace llvm
