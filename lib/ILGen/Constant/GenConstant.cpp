#include "ILGen/Constant/GenConstant.h"

#include <algorithm>


#include "ILGen/Constant/ConstantStorage.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Type/TypeConverter.h"
#include "const/const.h"
#include "const/ltconst.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstrTypes.h"
#include "simdgen/Backend/Compiler.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBuilder.h"

namespace simdgen::ilgen {

namespace constant {

VALUE* emitInteger(DataType dt, uint64_t value) {
  SIMDGEN_ASSERT(dt.isIntegerLike());
  return runInModuleContext([&] { return CONST_Int(dt, value); });
}

VALUE* emitBool(bool value) { return emitSigned32(value); }

VALUE* emitLowMask(DataType dt, unsigned bits) {
  SIMDGEN_ASSERT(bits >= 1 && bits <= 64);
  return emitInteger(dt, llvm::maxUIntN(bits));
}

VALUE* emitSIMax(DataType dt) {
  SIMDGEN_ASSERT(dt.isSigned());
  return emitInteger(dt, llvm::maxIntN(dt.width()));
}

VALUE* emitSIMin(DataType dt) {
  SIMDGEN_ASSERT(dt.isSigned());
  return emitInteger(dt, llvm::minIntN(dt.width()));
}

VALUE* emitUIMax(DataType dt) {
  SIMDGEN_ASSERT(dt.isUnsigned());
  return emitAllOnes(dt);
}

VALUE* emitAPInt(DataType dt, const llvm::APInt& value) {
  SIMDGEN_ASSERT(dt.isInteger() && value.getBitWidth() <= dt.width());
  return emitInteger(dt, dt.isSigned() && value.getBitWidth() > 1 ? value.getSExtValue() : value.getZExtValue());
}

VALUE* emitAPFloat(DataType dt, const llvm::APFloat& value) {
  const llvm::APInt bits = value.bitcastToAPInt();
  SIMDGEN_ASSERT(dt.isFloat(bits.getBitWidth()));
  // APInt keeps its words lower first, as the constant takes them.
  constexpr unsigned kWordBits = 64;
  const unsigned width = bits.getBitWidth();
  const uint64_t lower = bits.extractBitsAsZExtValue(std::min(width, kWordBits), 0);
  const uint64_t upper = width > kWordBits ? bits.extractBitsAsZExtValue(width - kWordBits, kWordBits) : 0;
  return runInModuleContext([&] { return CONST_New_Wide(dt, {lower, upper}); });
}

VALUE* emitNull(DataType dt) {
  return dt.isFloat() ? runInModuleContext([&] { return CONST_New_Wide(dt, {}); }) : emitZero(dt);
}

VALUE* emitConstantInt(TypeConverter& types, const llvm::ConstantInt& C) {
  const bool isSigned = types.isSignedDefault() || (C.isNegative() && ORXIL::isIntegerWidth(C.getBitWidth()));
  return emitInteger(types.getLayout(C.getType(), isSigned).getScalarDataType(), C.getZExtValue());
}

VALUE* emitConstantFP(TypeConverter& types, const llvm::ConstantFP& C) {
  return emitAPFloat(types.getLayout(C.getType()).getScalarDataType(), C.getValueAPF());
}

VALUE* emitIndex(const llvm::ConstantInt& C) { return emitSigned64(C.getValue().sextOrTrunc(64).getSExtValue()); }

VALUE* emitSymbolAddressConstant(VAR* symbol) {
  return runInModuleContext([&] { return LTCONST_Var_Address_Taken(DTYPE_P64, symbol); });
}

VALUE* emitFunctionAddressConstant(RDECL* routine) {
  return runInModuleContext([&] { return LTCONST_Rdecl_Address(DTYPE_P64, routine); });
}

VALUE* emitAddressOffset(VALUE* address, int64_t bytes) {
  LTCONST* base = VALUE_As_Ltconst(address);
  uint64_t offset = bytes;
  if (!base) return emitInteger(address->dtype, getAsInteger(address) + offset);

  // The assembler takes one symbol and one number.
  if (base->lttype == LTCONST_plus) {
    offset += getAsInteger(base->right);
    base = base->left;
  }
  if (offset == 0) return base;
  return runInModuleContext(
      [&] { return LTCONST_Create_Binary(address->dtype, LTCONST_plus, base, emitSigned64(offset)); });
}

int64_t getAsInteger(const VALUE* value) {
  SIMDGEN_ASSERT(CONST_Is_Int(value));
  return CONST_Int_Value(value);
}

bool isZeroConstant(const VALUE* value) { return isConstantValue(value) && CONST_Sign(value) == 0; }

// A floating predicate is the set of the outcomes for which it holds.
static bool isLLVMExpectedResultValue(llvm::CmpInst::Predicate predicate, int order) {
  using llvm::CmpInst;
  return predicate & (order == CONST_UNORDERED ? CmpInst::FCMP_UNO
                      : order < 0              ? CmpInst::FCMP_OLT
                      : order > 0              ? CmpInst::FCMP_OGT
                                               : CmpInst::FCMP_OEQ);
}

VALUE* emitCompare(unsigned predicate, VALUE* a, VALUE* b) {
  SIMDGEN_ASSERT(isConstantValue(a) && isConstantValue(b));
  using llvm::CmpInst;
  const auto test = CmpInst::Predicate(predicate);
  if (CmpInst::isFPPredicate(test)) return emitBool(isLLVMExpectedResultValue(test, CONST_Compare(a, b)));

  SIMDGEN_ASSERT(CmpInst::isIntPredicate(test));
  const llvm::APInt left(getValueWidth(a), getAsInteger(a)), right(getValueWidth(a), getAsInteger(b));
  if (left == right) return emitBool(CmpInst::isTrueWhenEqual(test));
  if (CmpInst::isEquality(test)) return emitBool(test == CmpInst::ICMP_NE);
  const CmpInst::Predicate strict = CmpInst::getStrictPredicate(test);
  const bool less = CmpInst::isSigned(test) ? left.slt(right) : left.ult(right);
  return emitBool(less == (strict == CmpInst::ICMP_SLT || strict == CmpInst::ICMP_ULT));
}

VALUE* emitConv(DataType dt, VALUE* value) {
  if (isLoadTimeConstantValue(value)) return emitAddrConv(dt, value);
  SIMDGEN_ASSERT(isConstantValue(value));
  if (dt.isIntegerLike() && CONST_Is_Int(value)) return emitInteger(dt, getAsInteger(value));
  return runInModuleContext([&] { return CONST_Convert(dt, value); });
}

// The address of a symbol is one shared record, which keeps its type.
VALUE* emitAddrConv(DataType dt, VALUE* address) {
  LTCONST* sum = VALUE_As_Ltconst(address);
  SIMDGEN_ASSERT(sum && dt.isPtrCompatible());
  if (getValueDTYPE(sum) == dt || sum->lttype != LTCONST_plus) return address;
  return runInModuleContext([&] { return LTCONST_Create_Binary(dt, LTCONST_plus, sum->left, sum->right); });
}

static DataType getFoldedType(const VALUE* a, const VALUE* b) { return dtype_common(a->dtype, b->dtype); }

VALUE* emitAdd(ILGenFunction& F, VALUE* a, VALUE* b) {
  if (CONST_Is_Int(a) && CONST_Is_Int(b))
    return emitInteger(getFoldedType(a, b), uint64_t(getAsInteger(a)) + getAsInteger(b));
  if (CONST_Is_Int(a, 0) && getValueWidth(a) <= getValueWidth(b)) return b;
  if (CONST_Is_Int(b, 0) && getValueWidth(b) <= getValueWidth(a)) return a;
  return F.getBuilder().emit(F.getBuilder().createAdd(a, b));
}

VALUE* emitMultiply(ILGenFunction& F, VALUE* a, VALUE* b) {
  if (CONST_Is_Int(a) && CONST_Is_Int(b))
    return emitInteger(getFoldedType(a, b), uint64_t(getAsInteger(a)) * getAsInteger(b));
  return F.getBuilder().emit(F.getBuilder().createMultiply(a, b));
}

bool tryGetConstantOffset(const llvm::Value& V, VALUE*& slot) {
  const auto* number = llvm::dyn_cast<llvm::ConstantInt>(&V);
  if (!number || !number->isNegative() || number->isMinValue(/*IsSigned=*/true) || !isConstantValue(slot)) return false;
  slot = emitInteger(slot->dtype, -number->getSExtValue());
  return true;
}

}  // namespace constant

// What cannot be folded, like the conversion of an infinity, is left to run time.
VALUE* ConstantStorage::convert(DataType dt, VALUE* value) {
  VALUE* folded = isConstantValue(value) ? constant::emitConv(dt, value) : nullptr;
  return folded ? folded : Concept->emitAddressConversion(dt, value);
}

}  // namespace simdgen::ilgen
