/*
 * Converts between an LLVM integer and the IL value that holds it, which may be wider. Clearing
 * masks the spare high bits to zero, while the signed reading fills them with copies of the sign
 * bit. The unsigned reading takes no LLVM type, because it relies on those bits being zero
 * already.
 */
#include "ILGen/Instruction/Integers.h"

#include "ILGen/Constant/GenConstant.h"
#include "llvm/IR/DerivedTypes.h"
#include "simdgen/ILBuild/ILBuilder.h"

namespace simdgen::ilgen {

static bool hasSpareBits(const VALUE* value, const llvm::Type& type) {
  return type.isIntegerTy() && type.getIntegerBitWidth() < getValueWidth(value);
}

VALUE* clearSpareBits(ILBuilder& B, VALUE* value, const llvm::Type& type) {
  if (!hasSpareBits(value, type)) return value;
  return B.emitAnd(value->dtype, value, constant::emitLowMask(value->dtype, type.getIntegerBitWidth()));
}

VALUE* readSigned(ILBuilder& B, VALUE* value, const llvm::Type& type) {
  const DataType held = makeSigned(getValueWidth(value));
  if (!hasSpareBits(value, type)) return isConstantValue(value) ? B.convertToDType(held, value) : B.asSigned(value);

  // The count comes from the shifted width, at least 32, not from the held one. An i5 held in 8
  // bits shifts by 32 - 5 = 27: 0b10000 reaches bit 31 and comes back as -16.
  const DataType shifted = makeUnsigned(std::max(held.width(), 32u));
  VALUE* spare = constant::emitSigned32(shifted.width() - type.getIntegerBitWidth());
  return B.emitShiftRightArith(held, B.emitShiftLeft(shifted, B.convertToDType(shifted, value), spare), spare);
}

VALUE* readUnsigned(ILBuilder& B, VALUE* value) {
  if (isConstantValue(value) && getValueDTYPE(value).isInteger())
    return B.convertToDType(makeUnsigned(getValueWidth(value)), value);
  return B.asUnsigned(value);
}

VALUE* readFromRegister(ILBuilder& B, VALUE* whole, DataType held, const llvm::Type& type) {
  return clearSpareBits(B, B.convertToDType(held, whole), type);
}

}  // namespace simdgen::ilgen
