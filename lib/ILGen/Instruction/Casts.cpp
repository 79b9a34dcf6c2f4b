// Conversions between integers, floating values and pointers.

#include "ILGen/BigIntOp.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Instruction/Instructions.h"
#include "ILGen/Instruction/Integers.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBuilder.h"

using llvm::Instruction;

namespace simdgen::ilgen {

namespace {

// Of a wide integer, a cast that narrows takes the least significant word.
VALUE* prepareNarrowedOperand(ILGenFunction& F, const llvm::CastInst& I) {
  return F.prepareUsedValue(*I.getOperand(0)).getTopValue();
}

ScalarValue emitScalar(ILGenFunction& F, const llvm::CastInst& I, VALUE* (*convert)(ILBuilder&, const llvm::CastInst&,
                                                                                    DataType, VALUE*),
                       bool isSigned) {
  const DataLayout& layout = F.getTypeConverter().getLayout(I.getType(), isSigned);
  checkSupportedIR(layout.isScalar(), I);
  return ScalarValue(convert(F.getBuilder(), I, layout.getScalarDataType(), F.prepareScalar(*I.getOperand(0), I)));
}

}  // namespace

ValueRef emitTruncInst(ILGenFunction& F, const llvm::TruncInst& I) {
  const DataLayout& layout = F.getTypeConverter().getLayout(I.getType(), /*isSigned=*/false);
  BigIntEmitter E(F);
  if (layout.isComposite()) return BigIntOp::trunc(E, layout, F.prepareUsedValue(*I.getOperand(0)));
  if (!layout.isScalar()) SIMDGEN_INTERNAL_ERROR("Unknown operand");
  return ScalarValue(
      F.getBuilder().truncate(layout.getScalarDataType(), prepareNarrowedOperand(F, I), I.getType()->getIntegerBitWidth()));
}

// A sign is taken from the operand's own width, so that an i1 becomes 0 or -1 and a narrow integer computed in a
// wider type is read as its type says; the spare bits of a destination narrower than its IL type are cleared.
ValueRef emitExtensionInst(ILGenFunction& F, const llvm::CastInst& I) {
  const bool isSigned = llvm::isa<llvm::SExtInst>(I);
  const DataLayout& layout = F.getTypeConverter().getLayout(I.getType(), isSigned);
  ILBuilder& B = F.getBuilder();
  const ValueRef VRef = F.prepareUsedValue(*I.getOperand(0));
  if (!isSigned && I.getSrcTy()->isIntegerTy(1) && layout.isScalar() &&
      layout.getScalarDataType().width() < getValueWidth(VRef.getValue()))
    return ScalarValue(B.convertToDType(layout.getScalarDataType(), VRef.getValue()));
  if (layout.isComposite())
    return isSigned ? emitBigSignExtend(BigIntEmitter(F), layout, VRef, *I.getSrcTy())
                    : emitBigZeroExtend(BigIntEmitter(F), layout, VRef, *I.getSrcTy());
  if (!layout.isScalar()) SIMDGEN_INTERNAL_ERROR("Unknown value");
  const DataType type = layout.getScalarDataType();
  if (!isSigned) {
    VALUE* value = VRef.getValue();
    return ScalarValue(B.convertToDType(type, type.width() < getValueWidth(value) ? value : B.zeroExt(type, value)));
  }
  SIMDGEN_ASSERT(VRef.getNumElements() == 1);
  return ScalarValue(
      clearSpareBits(B, B.convertToDType(type, readSigned(B, VRef.getValue(), *I.getSrcTy())), *I.getDestTy()));
}

ValueRef emitFPToIntInst(ILGenFunction& F, const llvm::CastInst& I) {
  return emitScalar(
      F, I,
      [](ILBuilder& B, const llvm::CastInst& I, DataType type, VALUE* value) {
        return clearSpareBits(B, B.convertToDType(type, value), *I.getDestTy());
      },
      llvm::isa<llvm::FPToSIInst>(I));
}

// The integer is read with the signedness that the instruction names, whatever type it was computed in.
ValueRef emitIntToFPInst(ILGenFunction& F, const llvm::CastInst& I) {
  const DataLayout& layout = F.getTypeConverter().getLayout(I.getType());
  checkSupportedIR(layout.isScalar(), I);
  ILBuilder& B = F.getBuilder();
  VALUE* value = F.prepareScalar(*I.getOperand(0), I);
  value = llvm::isa<llvm::SIToFPInst>(I) ? readSigned(B, value, *I.getSrcTy()) : readUnsigned(B, value);
  return ScalarValue(B.convertToDType(layout.getScalarDataType(), value));
}

// A pointer becomes another by a copy; any other value is stored and loaded again as the other type.
ValueRef emitBitCastInst(ILGenFunction& F, const llvm::BitCastInst& I) {
  const llvm::Value& operand = *I.getOperand(0);
  if (I.getType()->isPointerTy()) return emitCopyOf(F, operand);
  return emitReinterpretation(F, F.prepareUsedValue(operand), operand.getType(), I.getType());
}

// fptrunc, fpext, ptrtoint and inttoptr; any other cast that comes here is refused.
ValueRef emitCastInst(ILGenFunction& F, const llvm::CastInst& I) {
  const DataLayout& layout = F.getTypeConverter().getLayout(I.getType());
  ILBuilder& B = F.getBuilder();
  if (llvm::isa<llvm::PtrToIntInst>(I) && !layout.isScalar())
    return emitBigZeroExtend(BigIntEmitter(F), layout, F.prepareUsedValue(*I.getOperand(0)), *I.getSrcTy());
  VALUE* value =
      llvm::isa<llvm::IntToPtrInst>(I) ? prepareNarrowedOperand(F, I) : F.prepareScalar(*I.getOperand(0), I);
  checkSupportedIR(layout.isScalar(), I);
  const DataType type = layout.getScalarDataType();
  switch (I.getOpcode()) {
    // An address is never negative, whatever type its integer was computed in.
    case Instruction::IntToPtr: return ScalarValue(B.convertToDType(type, readUnsigned(B, value)));
    case Instruction::FPTrunc:
    case Instruction::FPExt:
    case Instruction::PtrToInt: return ScalarValue(clearSpareBits(B, B.convertToDType(type, value), *I.getDestTy()));
    default: reportUnsupportedIR(I);
  }
}

}  // namespace simdgen::ilgen
