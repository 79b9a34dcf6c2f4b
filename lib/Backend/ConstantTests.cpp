#include "Backend/ConstantTests.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/Local.h"

using namespace llvm;

static void answerTestsOf(Function& F) {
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

// The tests are found through the declarations that they call, as a walk over every instruction of a large module
// would leave the caches for nearly every block. Each function that holds one is answered whole and in module order,
// so that the tests and their arguments go in the same order as they would by that walk.
void simdgen::answerConstantTests(Module& M) {
  SmallPtrSet<const Function*, 8> Holders;
  for (const Function& Declaration : M)
    if (Declaration.getIntrinsicID() == Intrinsic::is_constant)
      for (const User* Test : Declaration.users())
        if (const auto* Call = dyn_cast<Instruction>(Test)) Holders.insert(Call->getFunction());
  if (Holders.empty()) return;
  for (Function& F : M)
    if (Holders.contains(&F)) answerTestsOf(F);
}
