#include "ILGen/Constant/GenConstant.h"

#include <algorithm>
#include <cstring>

#include "ILGen/Constant/ConstantStorage.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "const/const.h"
#include "const/ltconst.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstrTypes.h"
#include "simdgen/Backend/Compiler.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBuilder.h"

namespace simdgen::ilgen {

namespace constant {

// Every maker ends here: the back end gives its records to the level that is open, and constants must outlive the
// routine.
static VALUE* madeAtModuleLevel(VALUE* made) {
  SIMDGEN_ASSERT(made != nullptr);
  return made;
}

VALUE* emitInteger(DataType dt, uint64_t value) {
  SIMDGEN_ASSERT(dt.isIntegerLike());
  return madeAtModuleLevel(runInModuleContext([&] { return CONST_Int(dt, value); }));
}

VALUE* emitFloat(DataType dt, const INTERNAL_FLOAT_VALUE& value) {
  SIMDGEN_ASSERT(dt.isFloat());
  kit::FloatValue bits;
  static_assert(sizeof(bits) == sizeof(value.bytes), "a floating constant holds 16 bytes");
  std::memcpy(&bits, value.bytes, sizeof(bits));
  return madeAtModuleLevel(runInModuleContext([&] { return CONST_New_Wide(dt, bits); }));
}

VALUE* emitBool(bool value) {
  return madeAtModuleLevel(runInModuleContext([&] { return CONST_Make_Truth(DataType::signed32(), value); }));
}

VALUE* emitLowMask(DataType dt, unsigned bits) {
  SIMDGEN_ASSERT(bits >= 1 && bits <= 64);
  return emitInteger(dt, llvm::maxUIntN(bits));
}

VALUE* emitSIMax(DataType dt) {
  SIMDGEN_ASSERT(dt.isSigned() && ORXIL::isIntegerWidth(dt.width()));
  return emitInteger(dt, llvm::maxIntN(dt.width()));
}

// The power of two that the signed type sign-extends to its least value.
VALUE* emitSIMin(DataType dt) {
  SIMDGEN_ASSERT(dt.isSigned() && ORXIL::isIntegerWidth(dt.width()));
  return emitInteger(dt, uint64_t{1} << (dt.width() - 1));
}

VALUE* emitUIMax(DataType dt) {
  SIMDGEN_ASSERT(dt.isUnsigned());
  return emitAllOnes(dt);
}

// An i1 lives in a 32-bit integer; any other width needs a type at least as wide.
bool IsLegalDTypeForAPInt(DataType dt, unsigned bitWidth) {
  if (!dt.isInteger() || bitWidth > 64) return false;
  return bitWidth == 1 ? dt.hasWidth(32) : dt.width() >= bitWidth;
}

VALUE* emitAPInt(DataType dt, const llvm::APInt& value) {
  const unsigned bitWidth = value.getBitWidth();
  SIMDGEN_ASSERT(IsLegalDTypeForAPInt(dt, bitWidth));
  const bool extendSign = bitWidth != 1 && dt.isSigned();
  return emitInteger(dt, extendSign ? value.getSExtValue() : value.getZExtValue());
}

VALUE* emitAPFloat(DataType dt, const llvm::APFloat& value) {
  const llvm::APInt bits = value.bitcastToAPInt();
  const unsigned width = bits.getBitWidth();
  SIMDGEN_ASSERT(ORXIL::isFloatWidth(width));
  SIMDGEN_ASSERT(dt.isFloat(width));
  // APInt keeps its words lower first, as the constant takes them.
  INTERNAL_FLOAT_VALUE internal{};
  std::memcpy(internal.bytes, bits.getRawData(), width / 8);
  return emitFloat(dt, internal);
}

VALUE* emitNull(DataType dt) { return dt.isFloat() ? emitFloat(dt, {}) : emitZero(dt); }

VALUE* emitConstantInt(TypeConverter& types, const llvm::ConstantInt& C) {
  // A negative integer of an odd width keeps the default type, as LLVM lays out an i7 -1 as 127.
  const bool negative = C.isNegative() && ORXIL::isIntegerWidth(C.getBitWidth());
  const DataLayout& layout = C.getBitWidth() == 1 ? types.getBoolLayout()
                             : negative           ? types.getLayout(C.getType(), /*isSigned=*/true)
                                                  : types.getLayout(C.getType());
  SIMDGEN_ASSERT(layout.isScalar());
  // An odd width is held zero-extended even in a signed type: an udiv of an i7 by -3 divides by 125.
  const DataType dt = layout.getScalarDataType();
  const unsigned width = C.getBitWidth();
  const bool odd = width != 1 && !ORXIL::isIntegerWidth(width);
  return emitAPInt(dt, odd ? C.getValue().zext(dt.width()) : C.getValue());
}

VALUE* emitConstantFP(TypeConverter& types, const llvm::ConstantFP& C) {
  return emitAPFloat(types.getLayout(C.getType()).getScalarDataType(), C.getValueAPF());
}

VALUE* emitIndex(const llvm::ConstantInt& C) { return emitSigned64(C.getValue().sextOrTrunc(64).getSExtValue()); }

VALUE* emitSymbolAddressConstant(VAR* symbol) {
  return madeAtModuleLevel(runInModuleContext([&] { return LTCONST_Var_Address_Taken(DTYPE_P64, symbol); }));
}

VALUE* emitFunctionAddressConstant(RDECL* routine) {
  return madeAtModuleLevel(runInModuleContext([&] { return LTCONST_Rdecl_Address(DTYPE_P64, routine); }));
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
  SIMDGEN_ASSERT(isConstantValue(value) && CONST_Is_Int(value));
  return CONST_Int_Value(value);
}


// An unordered pair (a NaN) satisfies exactly the unordered floating predicates and fcmp true.
bool isLLVMExpectedResultValue(unsigned predicate, int order) {
  using llvm::CmpInst;
  if (order == CONST_UNORDERED) {
    SIMDGEN_ASSERT(CmpInst::isFPPredicate(CmpInst::Predicate(predicate)));
    return predicate & CmpInst::FCMP_UNO;
  }
  switch (predicate) {
    case CmpInst::FCMP_FALSE:
    case CmpInst::FCMP_UNO: return false;
    case CmpInst::FCMP_TRUE:
    case CmpInst::FCMP_ORD: return true;
    case CmpInst::FCMP_OEQ:
    case CmpInst::FCMP_UEQ:
    case CmpInst::ICMP_EQ: return order == 0;
    case CmpInst::FCMP_ONE:
    case CmpInst::FCMP_UNE:
    case CmpInst::ICMP_NE: return order != 0;
    case CmpInst::FCMP_OGT:
    case CmpInst::FCMP_UGT:
    case CmpInst::ICMP_UGT:
    case CmpInst::ICMP_SGT: return order == 1;
    case CmpInst::FCMP_OGE:
    case CmpInst::FCMP_UGE:
    case CmpInst::ICMP_UGE:
    case CmpInst::ICMP_SGE: return order != -1;
    case CmpInst::FCMP_OLT:
    case CmpInst::FCMP_ULT:
    case CmpInst::ICMP_ULT:
    case CmpInst::ICMP_SLT: return order == -1;
    case CmpInst::FCMP_OLE:
    case CmpInst::FCMP_ULE:
    case CmpInst::ICMP_ULE:
    case CmpInst::ICMP_SLE: return order != 1;
    default: SIMDGEN_INTERNAL_ERROR("Assertion \"valid comparison predicate\"");
  }
}

// The back end orders integers by their own types. An unsigned predicate over operands that the conversion typed as
// signed (a negative literal) must still compare the bits as unsigned, or `icmp ult -1, 1` would hold.
static int orderOperands(unsigned predicate, const VALUE* a, const VALUE* b) {
  using llvm::CmpInst;
  const auto test = CmpInst::Predicate(predicate);
  if (!CmpInst::isIntPredicate(test) || !CmpInst::isUnsigned(test) || !CONST_Is_Int(a) || !CONST_Is_Int(b))
    return IL::compareConstants(a, b);
  const unsigned width = std::max(getValueWidth(a), getValueWidth(b));
  const llvm::APInt left(width, getAsInteger(a)), right(width, getAsInteger(b));
  return left.ult(right) ? -1 : left.ugt(right) ? 1 : 0;
}

VALUE* emitCompare(unsigned predicate, VALUE* a, VALUE* b) {
  SIMDGEN_ASSERT(isConstantValue(a) && isConstantValue(b));
  return emitBool(isLLVMExpectedResultValue(predicate, orderOperands(predicate, a, b)));
}

VALUE* emitConv(DataType dt, VALUE* value) {
  if (isLoadTimeConstantValue(value)) return emitAddrConv(dt, value);
  SIMDGEN_ASSERT(isConstantValue(value));
  return runInModuleContext([&] { return CONST_Convert(dt, value); });
}

VALUE* emitAddrConv(DataType dt, VALUE* address) {
  LTCONST* ltconst = VALUE_As_Ltconst(address);
  SIMDGEN_ASSERT(ltconst != nullptr);
  if (getValueDTYPE(ltconst) == dt) return address;
  switch (ltconst->lttype) {
    case LTCONST_RDECL:
      SIMDGEN_ASSERT(dt.isInteger() && dt.hasWidth(64));
      return address;
    // The back end keeps one record per variable, in the type first asked for.
    case LTCONST_var:
      return madeAtModuleLevel(runInModuleContext([&] { return LTCONST_Var_Address_Taken(dt, ltconst->var); }));
    case LTCONST_plus: {
      VALUE* sum = runInModuleContext([&] { return CONST_Add_Address_Offset(ltconst->left, ltconst->right); });
      SIMDGEN_ASSERT(sum != nullptr);
      // A sum whose value is known already is a constant, which may be shared.
      if (!isLoadTimeConstantValue(sum)) return emitConv(dt, sum);
      sum->dtype = dt;
      return sum;
    }
    default: SIMDGEN_INTERNAL_ERROR("Assertion \"convertible load-time constant\"");
  }
}

VALUE* emitAdd(ILGenFunction& F, VALUE* a, VALUE* b) {
  VALUE* sum;
  if (!isTemporaryValue(a) && !isTemporaryValue(b)) {
    const bool address = isLoadTimeConstantValue(a) || isLoadTimeConstantValue(b);
    sum = address ? runInModuleContext([&] { return CONST_Add_Address_Offset(a, b); }) : IL::addConstants(a, b);
  } else {
    ILBuilder& B = F.getBuilder();
    sum = GraphBuilder::getStatResult(B.insertOperation(B.createAdd(a, b)));
  }
  SIMDGEN_ASSERT(sum != nullptr);
  return sum;
}

VALUE* emitMultiply(ILGenFunction& F, VALUE* a, VALUE* b) {
  VALUE* product;
  if (!isTemporaryValue(a) && !isTemporaryValue(b)) {
    SIMDGEN_ASSERT(isConstantValue(a) && isConstantValue(b));
    product = IL::offsetConstantAddress(a, b);
    // A step of constant indexes past the range of an address, such as a constant getelementptr far out.
    if (!product) reportUnsupportedHere("The offset of an address is out of range.");
  } else {
    ILBuilder& B = F.getBuilder();
    product = GraphBuilder::getStatResult(B.insertOperation(B.createMultiply(a, b)));
  }
  SIMDGEN_ASSERT(product != nullptr);
  return product;
}

bool tryGetConstantOffset(const llvm::Value& V, VALUE*& slot) {
  const auto* number = llvm::dyn_cast<llvm::ConstantInt>(&V);
  if (!number || !number->getValue().isSignBitSet() || !isConstantValue(slot)) return false;
  VALUE* negated = runInModuleContext([&] { return CONST_Negate(slot); });
  if (!negated) return false;
  slot = negated;
  return true;
}

}  // namespace constant

namespace IL {

VALUE* addConstants(VALUE* a, VALUE* b) {
  return runInModuleContext([&] { return CONST_Add(a, b); });
}

VALUE* offsetConstantAddress(VALUE* a, VALUE* b) {
  return runInModuleContext([&] { return CONST_Multiply_Checked(a, b); });
}

int compareConstants(const VALUE* a, const VALUE* b) { return CONST_Compare(a, b); }

int getConstantIntValue(const VALUE* value) { return CONST_Sign(value); }

bool isZeroConstant(const VALUE* value) { return isConstantValue(value) && getConstantIntValue(value) == 0; }

}  // namespace IL

// What cannot be folded, like the conversion of an infinity, is left to run time.
VALUE* ConstantStorage::convert(DataType dt, VALUE* value) {
  if (isConstantValue(value)) return constant::emitConv(dt, value);
  return Concept->emitAddressConversion(dt, value);
}

}  // namespace simdgen::ilgen
