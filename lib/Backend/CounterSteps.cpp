/*
 * Replaces a phi that merges identical additions of a constant with one such addition placed
 * behind the phis of its block. commonStep decides whether a phi qualifies, and the additions in
 * the arms stay where they are.
 */
#include "Backend/CounterSteps.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

// The step that every edge into `Join` brings, if it is the same one and `Join` goes straight back into the counter.
static Instruction* commonStep(PHINode& Join) {
  auto* Step = Join.getNumIncomingValues() > 1 ? dyn_cast<BinaryOperator>(Join.getIncomingValue(0)) : nullptr;
  if (!Step || Step->getOpcode() != Instruction::Add || !isa<ConstantInt>(Step->getOperand(1))) return nullptr;
  auto* Counter = dyn_cast<PHINode>(Step->getOperand(0));
  // Each arm's addition reads Counter, so Counter dominates the join and the copy can read it
  // there.
  if (!Counter || Counter->getParent() == Join.getParent() || !is_contained(Counter->incoming_values(), &Join))
    return nullptr;
  auto IsStep = [&](Value* V) { return isa<Instruction>(V) && cast<Instruction>(V)->isIdenticalTo(Step); };
  return all_of(Join.incoming_values(), IsStep) ? Step : nullptr;
}

void simdgen::rejoinCounterSteps(Function& F) {
  for (BasicBlock& Block : F) {
    // A pad instruction must directly follow the phis, which leaves no place for the copy.
    if (Block.isEHPad()) continue;
    // The phis are copied to a list first, as erasing one would break the walk.
    for (PHINode* Join : SmallVector<PHINode*>(make_pointer_range(Block.phis()))) {
      Instruction* Step = commonStep(*Join);
      if (!Step) continue;
      Instruction* Joined = Step->clone();
      Joined->insertBefore(Block.getFirstNonPHI());
      Join->replaceAllUsesWith(Joined);
      Join->eraseFromParent();
    }
  }
}
