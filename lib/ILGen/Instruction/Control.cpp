// The instructions that end a block. An unconditional jump is an edge alone, with no statement.

#include "ILGen/Constant/GenConstant.h"
#include "ILGen/GenCall.h"
#include "ILGen/GenEH.h"
#include "ILGen/GenFunc.h"
#include "ILGen/GenIntrinsic.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/ILGenModule.h"
#include "ILGen/Instruction/Instructions.h"
#include "ILGen/Instruction/Integers.h"
#include "ILGen/Unsupported.h"
#include "simdgen/ILBuild/ILBuilder.h"

namespace simdgen::ilgen {

// Converts the LLVM instructions that end a block into IL branches, returns and calls, and marks
// the block as the one where control leaves. Jumps go to the entry of the blocks that stand for
// LLVM's successors. Conditional branches and switches share a helper that emits a two-way test,
// or a plain edge if both targets are the same. Another helper builds a branch whose two sides
// meet again, for converters that need control flow in the middle of a block.
static BBLOCK* getEntryOf(ILGenFunction& F, const llvm::BasicBlock* BB) { return F.getExtendBlock(*BB).getEntry(); }

// The flow graph has at most one edge between two blocks.
static void emitTest(ILBuilder& B, comparison_code code, VALUE* a, VALUE* b, BBLOCK* onTrue, BBLOCK* onFalse) {
  if (onTrue == onFalse)
    B.pushEdgeFromCurrent(onTrue);
  else
    B.insertOperation(B.createIfBranch(code, a, b, onTrue, onFalse, BranchProbability));
}

void emitIfThenElse(ILBuilder& B, VALUE* condition, llvm::function_ref<void()> onTrue,
                    llvm::function_ref<void()> onFalse) {
  BBLOCK* trueBlock = B.createBlock();
  BBLOCK* falseBlock = B.createBlock();
  B.insertOperation(B.createIfTrue(condition, trueBlock, falseBlock, BranchProbability));
  BBLOCK* join = B.createBlock();
  for (auto [block, emitSide] : {std::pair(trueBlock, onTrue), std::pair(falseBlock, onFalse)}) {
    B.setInsertAtBlockEnd(block);
    emitSide();
    // A side may create blocks of its own, as a nested call of this function does, so the edge
    // leaves from the block where the side ended, not from the one where it began.
    B.pushEdgeFromCurrent(join);
  }
  B.setInsertAtBlockEnd(join);
}

void emitReturn(ILGenFunction& F, const llvm::ReturnInst& I) {
  ILBuilder& B = F.getBuilder();
  const llvm::Function& function = F.getLLVMFunction();
  llvm::SmallVector<VALUE*, 2> returned;
  if (const llvm::Value* operand = I.getReturnValue()) {
    ValueRef value = F.prepareUsedValue(*operand);
    // The conversion to the return type may widen the value, so its sign has to be settled first:
    // an i8 of 0xFF must be returned as -1, not as 255.
    if (function.hasRetAttribute(llvm::Attribute::SExt))
      value = ScalarValue(readSigned(B, value.getValue(), *operand->getType()));
    // The number of values already pushed is the index of the next part, so the value needs a part
    // for each return type. A return without an operand leaves the list empty.
    for (DataType type : F.getILGenModule().getFunctionInfo(function).getReturnValueDTypes())
      returned.push_back(B.convertToDType(type, value.getValue(returned.size())));
  }
  B.insertOperation(B.createRet(returned));
  B.setExitingBlock();
}

void emitBranch(ILGenFunction& F, const llvm::BranchInst& I) {
  ILBuilder& B = F.getBuilder();
  if (I.isUnconditional()) {
    checkSupportedIR(I.getNumSuccessors() == 1, I, "Several detinations for unconditional branch.");
    B.addEdgeToBlock(*I.getSuccessor(0));
  } else {
    checkSupportedIR(I.getNumSuccessors() == 2, I, "More than 2 detination for conditional branch.");
    // In LLVM, successor 0 is the target for a true condition. If both successors are the same
    // block, the condition is still prepared but only an edge results.
    emitTest(B, CMP_NE, F.prepareScalar(*I.getCondition(), I), constant::emitBool(false),
             getEntryOf(F, I.getSuccessor(0)), getEntryOf(F, I.getSuccessor(1)));
  }
  B.setExitingBlock();
}

// A chain of tests in the order of the cases. The copies for the PHI nodes of all successors go before the first.
void emitSwitch(ILGenFunction& F, const llvm::SwitchInst& I) {
  ILBuilder& B = F.getBuilder();
  // Set before the chain moves the insertion point to new blocks, so that the exiting block is the
  // one with the first test, through which each path to a successor runs.
  B.setExitingBlock();
  if (I.getNumCases() == 0) return B.addEdgeToBlock(*I.getDefaultDest());

  // The cases below are given by their zero-extended values, so the condition must be read without
  // a sign too: an i8 case of -1 is compared as 255.
  VALUE* condition = B.promoteToInt32(readUnsigned(B, F.prepareScalar(*I.getCondition(), I)));
  for (const auto& test : I.cases()) {
    const bool isLast = test.getCaseIndex() + 1 == I.getNumCases();
    // The last test falls through to the default, so three cases need two new blocks. Cases with
    // the same successor reach it from different blocks, which keeps to one edge between any two.
    BBLOCK* next = isLast ? getEntryOf(F, I.getDefaultDest()) : B.createBlock();
    emitTest(B, CMP_EQ, condition, constant::emitInteger(condition->dtype, test.getCaseValue()->getZExtValue()),
             getEntryOf(F, test.getCaseSuccessor()), next);
    if (!isLast) B.setInsertAtBlockEnd(next);
  }
}

void emitResume(ILGenFunction& F, const llvm::ResumeInst& I) {
  const ValueRef pair = F.prepareUsedValue(*I.getValue());
  checkSupportedIR(llvm::isa<CompositeValue>(pair) && pair.getNumValues() == 2, I);
  // Only the first value of the landing pad's pair, the exception, is needed to go on unwinding.
  // Control does not come back, so no edge is added.
  emitRoutineCall(F, F.getEHGenerator().getUnwindResume(), {pair.getValue(0)});
  F.getBuilder().setExitingBlock();
}

// The block has no successors, so it ends with this call and gets no edge.
void emitUnreachable(ILGenFunction& F, const llvm::UnreachableInst&) {
  emitRoutineCall(F, getUnreachableBuiltinAddress(), {});
  F.getBuilder().setExitingBlock();
}

}  // namespace simdgen::ilgen
