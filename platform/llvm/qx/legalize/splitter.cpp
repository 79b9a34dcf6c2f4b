/*
 * Carries out the splitting that a subclass defines through `isSplit`, `split`, `join` and
 * `rewrite`. `run` lists the affected instructions, splits the parameters and passes each
 * instruction to `visit`, which tries `rewriteMove`, then `rewrite`, and otherwise falls back on
 * `keep`. The parts of each value handled so far are in `known`, where `partsOf` finds them for
 * later users. Old instructions stay in place until the new PHI nodes are connected, and are then
 * erased together.
 */
#include "qx/legalize/splitter.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"

namespace llvm::legalize {

// A block that runs exactly when the call has returned, and before any PHI node that takes its result.
static BasicBlock* insertReturnBlock(InvokeInst& invoke) {
  // The normal destination may have other predecessors, for which the call has given no result, so
  // splitting needs a block on this edge alone.
  BasicBlock* next = invoke.getNormalDest();
  BasicBlock* block = BasicBlock::Create(invoke.getContext(), "", next->getParent(), next);
  BranchInst::Create(next, block)->setDebugLoc(invoke.getDebugLoc());
  next->replacePhiUsesWith(invoke.getParent(), block);
  invoke.setNormalDest(block);
  return block;
}

bool Splitter::run() {
  if (none_of(instructions(function), [&](const Instruction& instruction) { return isAffected(instruction); }))
    return false;

  // In this order a value comes before its uses, except those in PHI nodes.
  EliminateUnreachableBlocks(function);
  // The traversal misses unreachable blocks, whose instructions would never be split. The list is
  // complete before any visit, because visits add instructions.
  SmallVector<Instruction*> affected;
  for (BasicBlock* block : ReversePostOrderTraversal<Function*>(&function))
    for (Instruction& instruction : *block)
      if (isAffected(instruction)) affected.push_back(&instruction);

  // At the top of the entry block, the parts of the parameters are available to the whole
  // function.
  b.SetInsertPoint(&function.front().front());
  for (Argument& parameter : function.args())
    if (isSplit(parameter.getType())) known[&parameter] = split(&parameter);
  for (Instruction* instruction : affected) visit(*instruction);
  // An incoming value may be defined later than its PHI node, as in a loop, so its parts are sure
  // to be known only now.
  for (Instruction* instruction : replaced)
    if (auto* phi = dyn_cast<PHINode>(instruction)) connect(*phi);

  // Replaced instructions may use each other, even in a circle through PHI nodes, and none may be
  // erased while it has uses.
  for (Instruction* instruction : replaced) instruction->dropAllReferences();
  for (Instruction* instruction : replaced) instruction->eraseFromParent();
  return true;
}

// The operands count too: a store has no result, but may take a value that is split.
bool Splitter::isAffected(const Instruction& instruction) const {
  return isSplit(instruction.getType()) ||
         any_of(instruction.operand_values(), [&](const Value* operand) { return isSplit(operand->getType()); });
}

Parts Splitter::partsOf(Value* value) {
  if (!isSplit(value->getType())) return {value};
  // Constants are split afresh at each use. This makes no instruction, so it works wherever the
  // builder stands.
  if (isa<Constant>(value)) return split(value);
  assert(known.count(value));
  return known.lookup(value);
}

void Splitter::visit(Instruction& instruction) {
  b.SetInsertPoint(&instruction);
  Optional<Parts> result = rewriteMove(instruction);
  if (!result) result = rewrite(instruction);
  if (!result) return keep(instruction);

  // Users of a split value still name the old instruction, which is their key into `known`. A
  // result of an unsplit type has one part, which takes its place at once.
  if (isSplit(instruction.getType()))
    known[&instruction] = *result;
  else if (!instruction.getType()->isVoidTy())
    instruction.replaceAllUsesWith(result->front());
  replaced.push_back(&instruction);
}

// The instructions that only pass a value on do so part by part.
Optional<Parts> Splitter::rewriteMove(Instruction& instruction) {
  Parts result;
  if (auto* phi = dyn_cast<PHINode>(&instruction)) {
    // The null value is split only to learn the types of the parts. The new nodes stay without
    // incoming values until `connect`.
    for (Value* model : split(Constant::getNullValue(phi->getType())))
      result.push_back(b.CreatePHI(model->getType(), phi->getNumIncomingValues()));
  } else if (auto* select = dyn_cast<SelectInst>(&instruction)) {
    const Parts ifTrue = partsOf(select->getTrueValue()), ifFalse = partsOf(select->getFalseValue());
    for (auto [x, y] : zip(ifTrue, ifFalse))
      result.push_back(x == y ? x : b.CreateSelect(select->getCondition(), x, y));
  } else if (isa<FreezeInst>(instruction)) {
    for (Value* part : partsOf(instruction.getOperand(0))) result.push_back(b.CreateFreeze(part));
  } else {
    return None;
  }
  return result;
}

void Splitter::keep(Instruction& instruction) {
  // The clauses of a landing pad are descriptions, not values.
  if (!isa<LandingPadInst>(instruction))
    for (Use& operand : instruction.operands())
      if (isSplit(operand->getType())) operand.set(join(partsOf(operand), operand->getType()));
  if (!isSplit(instruction.getType())) return;

  // A musttail call must be followed by its return, but the code that splits the result comes
  // between them.
  if (auto* call = dyn_cast<CallInst>(&instruction); call && call->isMustTailCall()) call->setTailCall();
  // An invoke ends its block, so its result cannot be split right after it.
  if (auto* invoke = dyn_cast<InvokeInst>(&instruction))
    b.SetInsertPoint(insertReturnBlock(*invoke)->getTerminator());
  else if (auto* jump = dyn_cast<CallBrInst>(&instruction))
    b.SetInsertPoint(&*jump->getDefaultDest()->getFirstInsertionPt());
  else
    b.SetInsertPoint(instruction.getNextNode());
  known[&instruction] = split(&instruction);
}

void Splitter::connect(PHINode& phi) {
  const Parts results = partsOf(&phi);
  // A block that occurs on several edges is added once for each, as in the old node.
  for (unsigned edge = 0; edge < phi.getNumIncomingValues(); ++edge) {
    const Parts incoming = partsOf(phi.getIncomingValue(edge));
    for (auto [result, part] : zip(results, incoming))
      cast<PHINode>(result)->addIncoming(part, phi.getIncomingBlock(edge));
  }
}

}  // namespace llvm::legalize
