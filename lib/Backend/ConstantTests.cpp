#include "Backend/ConstantTests.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/Transforms/Utils/Local.h"

using namespace llvm;

void simdgen::answerConstantTests(Function& F) {
  SmallVector<IntrinsicInst*> Tests;
  for (Instruction& I : instructions(F))
    if (auto* Call = dyn_cast<IntrinsicInst>(&I); Call && Call->getIntrinsicID() == Intrinsic::is_constant)
      Tests.push_back(Call);
  for (IntrinsicInst* Test : Tests) {
    Value* Argument = Test->getArgOperand(0);
    Test->replaceAllUsesWith(ConstantInt::getFalse(Test->getType()));
    Test->eraseFromParent();
    RecursivelyDeleteTriviallyDeadInstructions(Argument);
  }
}
