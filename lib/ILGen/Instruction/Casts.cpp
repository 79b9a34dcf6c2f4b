// Conversions between integers, floating values and pointers.

#include "ILGen/BigIntOp.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Instruction/Instructions.h"
#include "ILGen/Instruction/Integers.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "simdgen/ILBuild/ILBuilder.h"

using llvm::Instruction;

namespace simdgen::ilgen {

namespace {

const DataLayout& getResultLayout(TypeConverter& types, const llvm::CastInst& I) {
  switch (I.getOpcode()) {
    case Instruction::SExt:
    case Instruction::FPToSI: return types.getLayout(I.getType(), /*isSigned=*/true);
    case Instruction::Trunc:
    case Instruction::ZExt:
    case Instruction::FPToUI: return types.getLayout(I.getType(), /*isSigned=*/false);
    default: return types.getLayout(I.getType());
  }
}

ValueRef emitBitCast(ILGenFunction& F, const llvm::CastInst& I) {
  const llvm::Value& operand = *I.getOperand(0);
  if (I.getType()->isPointerTy()) return emitCopyOf(F, operand);
  return emitReinterpretation(F, F.prepareUsedValue(operand), operand.getType(), I.getType());
}

ValueRef emitCastToWide(ILGenFunction& F, const llvm::CastInst& I, const DataLayout& layout) {
  ILBuilder& B = F.getBuilder();
  const ValueRef value = F.prepareUsedValue(*I.getOperand(0));
  switch (I.getOpcode()) {
    case Instruction::Trunc: return emitBigTruncate(B, layout, value);
    case Instruction::SExt: return emitBigSignExtend(B, layout, value, *I.getSrcTy());
    case Instruction::ZExt:
    case Instruction::PtrToInt: return emitBigZeroExtend(B, layout, value);
    default: reportUnsupportedValue(I);
  }
}

// Of a wide integer, a cast that narrows takes the least significant word.
VALUE* prepareOperand(ILGenFunction& F, const llvm::CastInst& I) {
  if (!llvm::isa<llvm::TruncInst, llvm::IntToPtrInst>(I)) return F.prepareScalar(*I.getOperand(0), I);
  return F.prepareUsedValue(*I.getOperand(0)).getValues().back();
}

VALUE* emitScalarCast(ILBuilder& B, const llvm::CastInst& I, DataType type, VALUE* value) {
  const llvm::Type &from = *I.getSrcTy(), &to = *I.getDestTy();
  switch (I.getOpcode()) {
    case Instruction::Trunc: return B.truncate(type, value, to.getIntegerBitWidth());
    case Instruction::ZExt:
      // An i1 is held wider than an i8.
      return B.convertToDType(type, type.width() < getValueWidth(value) ? value : B.zeroExt(type, value));
    case Instruction::SExt:
    case Instruction::SIToFP: return clearSpareBits(B, B.convertToDType(type, readSigned(B, value, from)), to);
    case Instruction::UIToFP:
    case Instruction::IntToPtr: return B.convertToDType(type, readUnsigned(B, value));
    case Instruction::FPToUI:
    case Instruction::FPToSI:
    case Instruction::FPTrunc:
    case Instruction::FPExt:
    case Instruction::PtrToInt: return clearSpareBits(B, B.convertToDType(type, value), to);
    default: reportUnsupportedValue(I);
  }
}

}  // namespace

ValueRef emitCast(ILGenFunction& F, const llvm::CastInst& I) {
  const DataLayout& layout = getResultLayout(F.getTypeConverter(), I);
  if (llvm::isa<llvm::BitCastInst>(I)) return emitBitCast(F, I);
  if (!layout.isScalar()) return emitCastToWide(F, I, layout);
  return ScalarValue(emitScalarCast(F.getBuilder(), I, layout.getScalarDataType(), prepareOperand(F, I)));
}

}  // namespace simdgen::ilgen
