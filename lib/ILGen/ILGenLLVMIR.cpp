// Walks a function's body and hands each instruction to its converter.

#include "ILGen/Address/AddressSpace.h"
#include "ILGen/GenCall.h"
#include "ILGen/GenEH.h"
#include "ILGen/GenIntrinsic.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Instruction/Instructions.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "llvm/IR/InstVisitor.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/HandleLLVM/Debug.h"
#include "simdgen/ILBuild/ILBuilder.h"

namespace simdgen::ilgen {

namespace {

using llvm::None;

class ILGenLLVMFunction final : public ILGenFunction, public llvm::InstVisitor<ILGenLLVMFunction, Result> {
 public:
  ILGenLLVMFunction(ILGenModule& M, llvm::Function& F, const llvm::TargetLibraryInfo& TLI, llvm::LoopInfo& LI)
      : ILGenFunction(M, F, TLI, LI) {
    for (const llvm::BasicBlock& BB : F) emitBasicBlock(BB);
    for (llvm::BasicBlock* BB : getReachableBlocks())
      for (llvm::PHINode& phi : BB->phis()) emitInst(phi);
    for (llvm::BasicBlock* BB : getReachableBlocks())
      for (llvm::Instruction& I : *BB)
        if (!llvm::isa<llvm::PHINode>(I)) emitInst(I);
    SIMDGEN_DEBUG_TYPE("convgraph", dumpBlockGroups());
  }

  ValueRef emitConstantExpr(const llvm::ConstantExpr& expression) override {
    llvm::Instruction* I = expression.getAsInstruction();
    Result result = visit(*I);
    I->deleteValue();
    return std::move(*result);
  }

  ValueRef emitInstruction(const llvm::Instruction& I) override {
    SIMDGEN_ASSERT_AS(!getInstResults().hasResult(&I), "!InstResults->hasResult(&I)");
    // In a block that never runs, an instruction may use itself, and a terminator would leave a group that has been
    // left already. Nothing reads their values, which stay undefined.
    if (!isReachable(*I.getParent())) {
      ValueRef undefined = ValueRef::createTemps(getTypeConverter().getLayout(I.getType()));
      if (I.isTerminator()) {
        getInstResults().addResult(&I, std::move(undefined));
        return getInstructionResult(I);
      }
      if (!OnDemand.insert(&I).second) return undefined;
    }
    if (Result result = visit(const_cast<llvm::Instruction&>(I))) getInstResults().addResult(&I, std::move(*result));
    return getInstructionResult(I);
  }

  // The placeholder operations, and any instruction without a hook of its own.
  Result visitInstruction(llvm::Instruction& I) { reportUnsupportedIR(I); }

  Result visitUnaryOperator(llvm::UnaryOperator& I) { return emitUnaryOperator(*this, I); }
  Result visitBinaryOperator(llvm::BinaryOperator& I) {
    if (I.isShift()) return visitShiftOp(I);
    if (I.isBitwiseLogicOp()) return visitBitwiseLogicOp(I);
    return emitArithmeticOp(*this, I);
  }
  Result visitShiftOp(llvm::BinaryOperator& I) { return emitShiftOp(*this, I); }
  Result visitBitwiseLogicOp(llvm::BinaryOperator& I) { return emitBitwiseLogicOp(*this, I); }
  Result visitTruncInst(llvm::TruncInst& I) { return emitTruncInst(*this, I); }
  Result visitZExtInst(llvm::ZExtInst& I) { return emitExtensionInst(*this, I); }
  Result visitSExtInst(llvm::SExtInst& I) { return emitExtensionInst(*this, I); }
  Result visitFPToUIInst(llvm::FPToUIInst& I) { return emitFPToIntInst(*this, I); }
  Result visitFPToSIInst(llvm::FPToSIInst& I) { return emitFPToIntInst(*this, I); }
  Result visitUIToFPInst(llvm::UIToFPInst& I) { return emitIntToFPInst(*this, I); }
  Result visitSIToFPInst(llvm::SIToFPInst& I) { return emitIntToFPInst(*this, I); }
  Result visitBitCastInst(llvm::BitCastInst& I) { return emitBitCastInst(*this, I); }
  Result visitCastInst(llvm::CastInst& I) { return emitCastInst(*this, I); }
  Result visitICmpInst(llvm::ICmpInst& I) { return emitICmp(*this, I); }
  Result visitFCmpInst(llvm::FCmpInst& I) { return emitFCmp(*this, I); }
  Result visitSelectInst(llvm::SelectInst& I) { return emitSelect(*this, I); }

  Result visitPHINode(llvm::PHINode& I) { return ValueRef::createTemps(getTypeConverter().getLayout(I.getType())); }
  Result visitFreezeInst(llvm::FreezeInst& I) { return emitCopyOf(*this, *I.getOperand(0)); }

  Result visitExtractValueInst(llvm::ExtractValueInst& I) {
    checkSupportedIR(I.getNumIndices() == 1, I);
    VALUE* member = prepareUsedValue(*I.getAggregateOperand()).getValue(I.getIndices().front());
    return ScalarValue(getBuilder().emit(getBuilder().createAssignTo(getValueDTYPE(member), member)));
  }

  Result visitInsertValueInst(llvm::InsertValueInst& I) {
    checkSupportedIR(I.getNumIndices() == 1, I);
    ValueRef aggregate = prepareUsedValue(*I.getAggregateOperand());
    aggregate.setValue(I.getIndices().front(), prepareScalar(*I.getInsertedValueOperand(), I));
    return aggregate;
  }

  // An alloca has an address in place of a result.
  Result visitAllocaInst(llvm::AllocaInst& I) {
    getAddressSpace().allocateAlloca(I);
    return None;
  }

  Result visitGetElementPtrInst(llvm::GetElementPtrInst& I) {
    return ScalarValue(emitIndicatedAddress(getAddressSpace(), *getAddressSpace().createAddressIndicator(I)));
  }

  Result visitLoadInst(llvm::LoadInst& I) {
    if (I.isAtomic()) return emitAtomicLoad(*this, I);
    return emitLoadFromPointer(*this, I.getType(), *I.getPointerOperand(), I.getAlign().value(), I.isVolatile(), &I);
  }
  Result visitStoreInst(llvm::StoreInst& I) {
    if (I.isAtomic()) return run(emitAtomicStore, I);
    emitStoreToPointer(*this, *I.getValueOperand(), *I.getPointerOperand(), I.getAlign().value(), I.isVolatile(), &I);
    return None;
  }
  Result visitFenceInst(llvm::FenceInst& I) { return run(emitFence, I); }
  Result visitAtomicCmpXchgInst(llvm::AtomicCmpXchgInst& I) { return emitAtomicCmpXchg(*this, I); }
  Result visitAtomicRMWInst(llvm::AtomicRMWInst& I) { return emitAtomicRMW(*this, I); }

  Result visitVAStartInst(llvm::VAStartInst& I) { return run(emitVAStart, I); }
  Result visitVACopyInst(llvm::VACopyInst& I) { return run(emitVACopy, I); }
  Result visitVAEndInst(llvm::VAEndInst&) { return ignore(); }
  Result visitVAArgInst(llvm::VAArgInst& I) { return emitVAArg(*this, I); }

  Result visitDbgDeclareInst(llvm::DbgDeclareInst&) { return ignore(); }
  Result visitDbgValueInst(llvm::DbgValueInst&) { return ignore(); }
  Result visitDbgLabelInst(llvm::DbgLabelInst&) { return ignore(); }
  Result visitCallInst(llvm::CallInst& I) { return emitCallOrInlineAsm(I); }
  // The memory intrinsics and every other that is not traced or a variable-argument operation.
  Result visitIntrinsicInst(llvm::IntrinsicInst& I) { return emitCallOrInlineAsm(I); }

  // Vector elements, indirect branches and funclets.
  Result visitIndirectBrInst(llvm::IndirectBrInst& I) { reportUnsupportedIR(I); }
  Result visitCleanupReturnInst(llvm::CleanupReturnInst& I) { reportUnsupportedIR(I); }
  Result visitCatchReturnInst(llvm::CatchReturnInst& I) { reportUnsupportedIR(I); }
  Result visitCatchSwitchInst(llvm::CatchSwitchInst& I) { reportUnsupportedIR(I); }
  Result visitCallBrInst(llvm::CallBrInst& I) { reportUnsupportedIR(I); }
  Result visitExtractElementInst(llvm::ExtractElementInst& I) { reportUnsupportedIR(I); }
  Result visitInsertElementInst(llvm::InsertElementInst& I) { reportUnsupportedIR(I); }
  Result visitShuffleVectorInst(llvm::ShuffleVectorInst& I) { reportUnsupportedIR(I); }

  Result visitReturnInst(llvm::ReturnInst& I) { return run(emitReturn, I); }
  Result visitBranchInst(llvm::BranchInst& I) { return run(emitBranch, I); }
  Result visitSwitchInst(llvm::SwitchInst& I) { return run(emitSwitch, I); }
  Result visitResumeInst(llvm::ResumeInst& I) { return run(emitResume, I); }
  Result visitUnreachableInst(llvm::UnreachableInst& I) { return run(emitUnreachable, I); }

  // The landing pad is reached through the dispatcher only.
  Result visitInvokeInst(llvm::InvokeInst& I) {
    EHGenerator& dispatcher = getEHGenerator();
    Result result = emitCallOrInlineAsm(I);
    getBuilder().setExitingBlock();
    dispatcher.addLandingPadTarget(I);
    getBuilder().addEdgeToBlock(*I.getNormalDest());
    return result;
  }

  // LLVM's exception preparation has replaced each pad's value with loads from the function context.
  Result visitLandingPadInst(llvm::LandingPadInst& LandPad) {
    SIMDGEN_ASSERT_AS(LandPad.user_empty(), "LandPad.user_empty()");
    return None;
  }
  Result visitCleanupPadInst(llvm::CleanupPadInst& CleanPad) {
    SIMDGEN_ASSERT_AS(CleanPad.user_empty(), "CleanPad.user_empty()");
    return None;
  }
  Result visitCatchPadInst(llvm::CatchPadInst& CatchPad) {
    SIMDGEN_ASSERT_AS(CatchPad.user_empty(), "CatchPad.user_empty()");
    return None;
  }

 private:
  // The instructions of unreachable blocks that have been asked for.
  llvm::SmallPtrSet<const llvm::Instruction*, 8> OnDemand;

  void emitInst(llvm::Instruction& I) {
    SIMDGEN_DEBUG(indentedDbgs() << "Visit an instruction\n"; dumpLLVMValue(I));
    // The members of a pair that no ValueRef can hold are recorded by its producer.
    if (getInstResults().hasResult(&I)) return;

    const ConversionPlace at(I);
    setCurrentBlock(*I.getParent());
    getBuilder().setPosition(getSourceInfo().getPosition(&I));
    if (Result result = visit(I)) getInstResults().addResult(&I, std::move(*result));
    getBuilder().clearPosition();
    SIMDGEN_ASSERT(checkBlockUpdate(*this, I));
  }

  // A terminator has named the block of its group that it leaves from.
  static bool checkBlockUpdate(ILGenLLVMFunction& F, const llvm::Instruction& I) {
    return !I.isTerminator() || F.getCurrentExtendBlock().hasExiting();
  }

  Result emitCallOrInlineAsm(const llvm::CallBase& I) {
    if (I.isInlineAsm()) return emitInlineAsm(*this, I);
    const llvm::Function* callee = I.getCalledFunction();
    return callee && callee->isIntrinsic() ? emitIntrinsicCall(*this, I) : emitCall(*this, I, /*isVolatile=*/false);
  }

  template <typename Inst>
  Result run(void (*emit)(ILGenFunction&, const Inst&), Inst& I) {
    emit(*this, I);
    return None;
  }

  static Result ignore() {
    SIMDGEN_DEBUG(indentedDbgs(2) << "Ignore\n");
    return None;
  }

  void dumpBlockGroups() {
    indentedDbgs() << "BBLOCK converted from LLVM BasicBlock\n";
    for (const llvm::BasicBlock& BB : getLLVMFunction()) {
      BB.printAsOperand(indentedDbgs(2) << "llvm-bb '", /*PrintType=*/false);
      indentedDbgs() << "': " << getExtendBlock(BB).getString() << '\n';
    }
  }
};

}  // namespace

ILGenFunction* createILGenLLVMFunction(ILGenModule& M, llvm::Function& F, const llvm::TargetLibraryInfo& TLI,
                                       llvm::LoopInfo& LI) {
  return new ILGenLLVMFunction(M, F, TLI, LI);
}

}  // namespace simdgen::ilgen
