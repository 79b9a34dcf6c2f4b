#include "qx/legalize/legalize.h"

#include "llvm/Analysis/CFG.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"
#include "llvm/Transforms/Utils/Local.h"
#include "qx/legalize/steps.h"

namespace llvm {
namespace legalize {
namespace {

// An address, possibly as an integer: the assembler and the linker can compute it.
bool isAddress(const ConstantExpr& expression) {
  const auto isWordOrPointer = [](const Value* value) {
    return value->getType()->isPointerTy() || value->getType()->isIntegerTy(WordBits);
  };
  const Value* base = expression.getOperand(0);
  if (!isWordOrPointer(&expression) || !isWordOrPointer(base)) return false;
  const auto isPlainIndex = [](const Value* index) {
    return isa<ConstantInt>(index) && !isOddInteger(index->getType());
  };
  const bool isOffset = isa<GEPOperator>(expression) && all_of(drop_begin(expression.operand_values()), isPlainIndex);
  return (isOffset || expression.isCast()) && (!isa<ConstantExpr>(base) || isAddress(*cast<ConstantExpr>(base)));
}

// The block at whose end a PHI node's operand on the edge from `from` is computed. An expression that can trap, a
// division by what may be zero, runs on that edge alone: at the end of a block that branches it would run on every way
// out, and the optimiser may have moved it onto the edge precisely because the others rule out the trap. The edges of
// a computed goto or of a call that may jump keep their targets, whose addresses the code holds: there the expression
// is computed so that it cannot trap.
BasicBlock* blockForIncoming(const ConstantExpr& expression, PHINode& phi, BasicBlock* from) {
  Instruction* branch = from->getTerminator();
  if (!expression.canTrap() || branch->getNumSuccessors() == 1) return from;
  if (isa<IndirectBrInst>(branch) || isa<CallBrInst>(branch)) return from;
  CriticalEdgeSplittingOptions options;
  BasicBlock* edge =
      SplitKnownCriticalEdge(branch, GetSuccessorNumber(from, phi.getParent()), options.setMergeIdenticalEdges());
  return edge ? edge : from;
}

// A division by what may be zero, or of the least signed value by minus one, that runs where the optimiser did not put
// it: on an edge that keeps no block of its own. It divides by one instead where it would trap, which none of the ways
// out that the optimiser left it to takes; elsewhere the result is the same. The divisions inside it are computed
// first, the same way, and go to `work` for their other constant operands.
void computeWithoutTrap(Instruction& instruction, SmallVectorImpl<Instruction*>& work) {
  for (Use& operand : instruction.operands())
    if (auto* expression = dyn_cast<ConstantExpr>(operand.get()); expression && expression->canTrap()) {
      Instruction* inner = expression->getAsInstruction(&instruction);
      inner->setDebugLoc(instruction.getDebugLoc());
      operand.set(inner);
      work.push_back(inner);
      computeWithoutTrap(*inner, work);
    }
  const unsigned opcode = instruction.getOpcode();
  if (opcode != Instruction::SDiv && opcode != Instruction::UDiv && opcode != Instruction::SRem &&
      opcode != Instruction::URem)
    return;
  IRBuilder<> builder(&instruction);
  Value *dividend = instruction.getOperand(0), *divisor = instruction.getOperand(1);
  Type* type = divisor->getType();
  Value* traps = builder.CreateICmpEQ(divisor, Constant::getNullValue(type));
  if (opcode == Instruction::SDiv || opcode == Instruction::SRem) {
    const APInt least = APInt::getSignedMinValue(type->getScalarSizeInBits());
    traps = builder.CreateOr(traps, builder.CreateAnd(builder.CreateICmpEQ(divisor, Constant::getAllOnesValue(type)),
                                                      builder.CreateICmpEQ(dividend, ConstantInt::get(type, least))));
  }
  instruction.setOperand(1, builder.CreateSelect(traps, ConstantInt::get(type, 1), divisor));
}

// Adds to `work` the instructions that now compute the operand, whose operands may be constant expressions too.
// Splitting an edge may remove the PHI node's other operands from the same block, so then `split` is set and the
// node's operands are to be looked at afresh.
void materialize(ConstantExpr& expression, Use& use, bool& split, SmallVectorImpl<Instruction*>& work) {
  auto* user = cast<Instruction>(use.getUser());
  auto* phi = dyn_cast<PHINode>(user);
  Instruction* place = user;
  bool sharedEdge = false;
  if (phi) {
    BasicBlock* from = phi->getIncomingBlock(use);
    BasicBlock* block = blockForIncoming(expression, *phi, from);
    split = block != from;
    place = block->getTerminator();
    sharedEdge = expression.canTrap() && place->getNumSuccessors() > 1;
  }
  Instruction* instruction = expression.getAsInstruction(place);
  instruction->setDebugLoc(place->getDebugLoc());
  work.push_back(instruction);
  if (sharedEdge) computeWithoutTrap(*instruction, work);
  if (phi)
    phi->setIncomingValueForBlock(place->getParent(), instruction);  // a switch can bring several edges from one block
  else
    use.set(instruction);
}

void removeDeadInstructions(Function& function) {
  SmallVector<WeakTrackingVH> candidates;
  for (Instruction& instruction : instructions(function))
    if (isInstructionTriviallyDead(&instruction)) candidates.push_back(&instruction);
  RecursivelyDeleteTriviallyDeadInstructions(candidates);
}

void legalizeFunction(Function& function) {
  bool changed = expandOperations(function);
  changed |= splitAggregates(function);
  changed |= expandConstantExpressions(function);
  if (splitOddIntegers(function)) {
    expandConstantExpressions(function);  // folding the words of an address makes new ones
    changed = true;
  }
  if (changed) removeDeadInstructions(function);
}

}  // namespace

bool expandConstantExpressions(Function& function) {
  SmallVector<Instruction*> work;
  for (Instruction& instruction : instructions(function)) work.push_back(&instruction);
  bool changed = false;
  while (!work.empty()) {
    Instruction* user = work.pop_back_val();
    // An operand of inline assembly may have to be a constant.
    if (auto* call = dyn_cast<CallBase>(user); call && call->isInlineAsm()) continue;
    for (Use& use : user->operands()) {
      auto* expression = dyn_cast<ConstantExpr>(use.get());
      if (!expression || isAddress(*expression)) continue;
      bool split = false;
      materialize(*expression, use, split, work);
      changed = true;
      if (split) {
        work.push_back(user);
        break;
      }
    }
  }
  return changed;
}

}  // namespace legalize

void legalizeForSimdgen(Module& module) {
  // The annotations speak to the optimiser, which has finished. "llvm.used" and "llvm.compiler.used" stay: they tell
  // simdgen to keep what `__attribute__((used))` marks, which nothing refers to, such as entries of a table that the
  // linker gathers in a section of its own.
  if (GlobalVariable* annotations = module.getNamedGlobal("llvm.global.annotations")) annotations->eraseFromParent();

  legalize::widenInitialValues(module);
  legalize::splitParameters(module);
  for (Function& function : module)
    if (!function.isDeclaration()) legalize::legalizeFunction(function);

  // simdgen refuses an intrinsic that it does not know even if it is only declared.
  for (Function& function : make_early_inc_range(module))
    if (function.isIntrinsic() && function.use_empty()) function.eraseFromParent();

  bool brokenDebugInformation = false;
  if (verifyModule(module, &errs(), &brokenDebugInformation)) report_fatal_error("the IR for simdgen is broken");
}

}  // namespace llvm
