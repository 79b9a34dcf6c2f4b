// The converters of single instructions. Each inserts its statements at the builder's insertion point and returns the
// instruction's value, or refuses the instruction as unsupported.
#pragma once

#include "ILGen/Address/Address.h"
#include "ILGen/ValueRef.h"
#include "llvm/IR/IntrinsicInst.h"

namespace simdgen::ilgen {

ValueRef emitUnaryOperator(ILGenFunction& F, const llvm::UnaryOperator& I);
// The binary operators: arithmetic, shifts and bitwise logic.
ValueRef emitArithmeticOp(ILGenFunction& F, const llvm::BinaryOperator& I);
ValueRef emitShiftOp(ILGenFunction& F, const llvm::BinaryOperator& I);
ValueRef emitBitwiseLogicOp(ILGenFunction& F, const llvm::BinaryOperator& I);
// The casts, one converter to each kind that the conversion tells apart.
ValueRef emitTruncInst(ILGenFunction& F, const llvm::TruncInst& I);
ValueRef emitExtensionInst(ILGenFunction& F, const llvm::CastInst& I);  // zext and sext
ValueRef emitFPToIntInst(ILGenFunction& F, const llvm::CastInst& I);
ValueRef emitIntToFPInst(ILGenFunction& F, const llvm::CastInst& I);
ValueRef emitBitCastInst(ILGenFunction& F, const llvm::BitCastInst& I);
ValueRef emitCastInst(ILGenFunction& F, const llvm::CastInst& I);
// The IL's predicate of a comparison; true when the integers are compared as signed, or when the floating test is
// the negation of the IL's.
bool getICmpPredicate(comparison_code& code, const llvm::ICmpInst& I);
bool getFCmpPredicate(comparison_code& code, const llvm::FCmpInst& I);
ValueRef emitICmp(ILGenFunction& F, const llvm::ICmpInst& I);
ValueRef emitFCmp(ILGenFunction& F, const llvm::FCmpInst& I);
ValueRef emitSelect(ILGenFunction& F, const llvm::SelectInst& I);
// The operand in new temporaries.
ValueRef emitCopyOf(ILGenFunction& F, const llvm::Value& operand);

// An alignment of 0 is the natural one. `access`, when given, is the load or store whose metadata says whether the
// back end may trust the type of the place; without it the place may alias anything.
ValueRef emitLoadFromPointer(ILGenFunction& F, llvm::Type* type, const llvm::Value& pointer, uint64_t align,
                             bool isVolatile, const llvm::Instruction* access = nullptr);
void emitStoreToPointer(ILGenFunction& F, const llvm::Value& value, const llvm::Value& pointer, uint64_t align,
                        bool isVolatile, const llvm::Instruction* access = nullptr);
// A value of any kind, at a naturally aligned place: `type` says whether a composite place holds a record or a wide
// integer.
ValueRef emitLoad(ILGenFunction& F, llvm::Type* type, const AddressIndicator& indicator, bool isVolatile = false);
void emitStore(ILGenFunction& F, ValueRef value, const AddressIndicator& indicator, bool isVolatile = false);
// The object of a type at an address, whatever else is known to lie there.
AddressIndicatorPtr indicateRawMemory(ILGenFunction& F, VALUE* address, llvm::Type* type);
// The bits of a value as a value of another type of the same size.
ValueRef emitReinterpretation(ILGenFunction& F, ValueRef value, llvm::Type* from, llvm::Type* to);

void emitVAStart(ILGenFunction& F, const llvm::VAStartInst& I);
void emitVACopy(ILGenFunction& F, const llvm::VACopyInst& I);
ValueRef emitVAArg(ILGenFunction& F, const llvm::VAArgInst& I);

ValueRef emitAtomicLoad(ILGenFunction& F, const llvm::LoadInst& I);
void emitAtomicStore(ILGenFunction& F, const llvm::StoreInst& I);
Result emitAtomicCmpXchg(ILGenFunction& F, const llvm::AtomicCmpXchgInst& I);
ValueRef emitAtomicRMW(ILGenFunction& F, const llvm::AtomicRMWInst& I);
void emitFence(ILGenFunction& F, const llvm::FenceInst& I);

Result emitInlineAsm(ILGenFunction& F, const llvm::CallBase& call);
// The intrinsics that report an overflow or saturate.
ValueRef emitCheckedArithmetic(ILGenFunction& F, const llvm::BinaryOpIntrinsic& I);

// These set the exiting block of the current group and add the edges that leave it.
void emitReturn(ILGenFunction& F, const llvm::ReturnInst& I);
void emitBranch(ILGenFunction& F, const llvm::BranchInst& I);
void emitSwitch(ILGenFunction& F, const llvm::SwitchInst& I);
void emitResume(ILGenFunction& F, const llvm::ResumeInst& I);
void emitUnreachable(ILGenFunction& F, const llvm::UnreachableInst& I);

// Branches on a truth value, runs one of two emitters on each side, and goes on in the block where they meet.
void emitIfThenElse(ILBuilder& B, VALUE* condition, llvm::function_ref<void()> onTrue,
                    llvm::function_ref<void()> onFalse);

}  // namespace simdgen::ilgen
