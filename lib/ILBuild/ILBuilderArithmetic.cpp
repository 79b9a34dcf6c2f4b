// ILBuilder: comparisons, branches, selections, arithmetic and shifts.

#include "ILGen/Constant/GenConstant.h"
#include "ILGen/Type/TypeConverter.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBuilder.h"

namespace simdgen {

namespace {

namespace constant = ilgen::constant;

// As opposed to an ordering.
bool isEquality(comparison_code pred) {
  // The test relies on CMP_LE being the last of the six plain comparison codes; a larger code is
  // refused rather than taken for an ordering.
  if (pred > CMP_LE) SIMDGEN_INTERNAL_ERROR("Unknown predicate.");
  return pred == CMP_EQ || pred == CMP_NE;
}

// The real, complex and imaginary codes.
bool isFloating(operand_type_code code) { return code >= TC_F32 && code <= TC_J128; }

// The integer codes of multiplication and division, which are done in 32 or 64 bits.
bool isWordInteger(operand_type_code code) {
  return code == TC_I32 || code == TC_SI32 || code == TC_I64 || code == TC_SI64;
}

// Builds one operation that compares a with b and yields one of the same two values. For a maximum
// keepsFirst is CMP_GE: with 3 and 7 the comparison fails and 7 is taken. Equal operands yield a.
OPER* selectExtreme(ILBuilder& B, comparison_code keepsFirst, VALUE* a, VALUE* b) {
  // The operands are unified before the result is made, because the temporary takes its type from
  // the converted a.
  B.unifyOperands(a, b);
  return B.createSelectRel(B.createTempLike(a), keepsFirst, a, b, a, b);
}

// The condition is compared with the constant for truth, so one operation serves both senses: with
// truth false, a is chosen when cond equals the false constant. The condition keeps its own type;
// the two choices alone are unified.
OPER* selectIf(ILBuilder& B, VALUE* cond, bool truth, VALUE* a, VALUE* b) {
  B.unifyOperands(a, b);
  return B.createSelectEqt(B.createTempLike(a), CMP_EQ, cond, constant::emitBool(truth), a, b);
}

OPER* bitwise(ILBuilder& B, logic_kind choice, VALUE* a, VALUE* b) {
  B.unifyOperands(a, b);
  return B.createGBAndOr(B.createTempLike(a), choice, a, b, false, false);
}

OPER* logical(ILBuilder& B, logic_kind choice, VALUE* val1, VALUE* val2) {
  const auto getValueDType = [](const VALUE* value) { return value->dtype; };
  // Unlike the bitwise forms, the logical ones convert nothing: both operands must arrive as
  // signed 32-bit values.
  SIMDGEN_ASSERT(getValueDType(val1) == getValueDType(val2));
  SIMDGEN_ASSERT(DataType(getValueDType(val1)).isSigned(32));
  return B.createGAndOr(B.createTempLike(val1), choice, val1, val2, false, false);
}

OPER* shift(ILBuilder& B, shift_kind kind, VALUE* shifted, VALUE* amount) {
  // The adjustment replaces both operands through references, and the result then takes the type
  // of the adjusted value. An 8-bit value shifted left therefore gives a 32-bit result, which the
  // caller narrows if needed. The two operands are not unified, since the amount may have a type
  // of its own.
  B.AdjustShiftOperands(kind, shifted, amount);
  return B.createShift(B.createTempLike(shifted), kind, shifted, amount);
}

}  // namespace

OPER* ILBuilder::createCompare(VALUE* result, comparison_code pred, VALUE* a, VALUE* b) {
  unifyOperands(a, b);
  // A pointer may meet a 64-bit integer, since unifyOperands never converts a pointer.
  const DTYPE dty1 = getValueDType(a), dty2 = getValueDType(b);
  SIMDGEN_ASSERT(dty1 == dty2 || (DataType(dty1).isPointer() && DataType(dty2).isInteger(64)) ||
                 (DataType(dty2).isPointer() && DataType(dty1).isInteger(64)));
  // Equality and ordering are separate operations in the IL, so the predicate decides which of
  // them is built.
  return isEquality(pred) ? createEqt(result, pred, a, b) : createRel(result, pred, a, b);
}

// The result gets the scalar type that the type converter uses for booleans, so that it agrees
// with the booleans made elsewhere through that layout.
OPER* ILBuilder::createCompareValue(comparison_code pred, VALUE* a, VALUE* b) {
  const DataType boolean = getTypeConverter().getBoolLayout().getScalarDataType();
  return createCompare(createTemp(boolean), pred, a, b);
}

OPER* ILBuilder::createIfBranch(comparison_code pred, VALUE* a, VALUE* b, BBLOCK* trueBlock, BBLOCK* falseBlock,
                                float probability) {
  // Conversions that this emits must stand in the block ahead of the branch, so the operands are
  // unified before the branch is made.
  unifyOperands(a, b);
  CheckBrEmitCondition();
  return isEquality(pred) ? createIfEqt(pred, a, b, trueBlock, falseBlock, probability)
                          : createIfRel(pred, a, b, trueBlock, falseBlock, probability);
}

// A branch ends its block, so the block must not have its end already.
void ILBuilder::CheckBrEmitCondition() const {
  const ILBuilder& ILB = *this;
  SIMDGEN_ASSERT(!ILB.hasTerminator());
}

// There is no branch on a bare value, so the value is compared for equality with the true
// constant. A nonzero value other than that constant goes to falseBlock.
OPER* ILBuilder::createIfTrue(VALUE* val, BBLOCK* trueBlock, BBLOCK* falseBlock, float probability) {
  SIMDGEN_ASSERT(DataType(getValueDType(val)).isSigned(32));
  return createIfBranch(CMP_EQ, val, constant::emitBool(true), trueBlock, falseBlock, probability);
}

OPER* ILBuilder::createMax(VALUE* a, VALUE* b) { return selectExtreme(*this, CMP_GE, a, b); }
OPER* ILBuilder::createMin(VALUE* a, VALUE* b) { return selectExtreme(*this, CMP_LE, a, b); }
OPER* ILBuilder::createSelectIfTrue(VALUE* cond, VALUE* a, VALUE* b) { return selectIf(*this, cond, true, a, b); }
OPER* ILBuilder::createSelectIfFalse(VALUE* cond, VALUE* a, VALUE* b) { return selectIf(*this, cond, false, a, b); }

OPER* ILBuilder::createBitAnd(VALUE* a, VALUE* b) { return bitwise(*this, LOGIC_AND, a, b); }
OPER* ILBuilder::createBitOr(VALUE* a, VALUE* b) { return bitwise(*this, LOGIC_OR, a, b); }

OPER* ILBuilder::createBitXor(VALUE* a, VALUE* b) {
  unifyOperands(a, b);
  return createGBXorOp(createTempLike(a), a, b);
}

// An exclusive or with all ones flips each bit: an 8-bit 0x0F becomes 0xF0. The constant is made
// in the type of v, so unifying the operands leaves v as it is.
OPER* ILBuilder::createBitNot(VALUE* v) { return createBitXor(v, constant::emitAllOnes(v->dtype)); }

// Negation is a flag on each operand, so a subtraction a - b is an addition with negateB set and
// needs no separate negation.
OPER* ILBuilder::createAddWithFlags(VALUE* a, VALUE* b, bool negateA, bool negateB) {
  unifyOperands(a, b);
  return createGAdd(createTempLike(a), a, b, negateA, negateB);
}

OPER* ILBuilder::createMultiply(VALUE* a, VALUE* b) {
  unifyOperands(a, b);
  VALUE* r = createTempLike(a);
  // The code is read from the result, which has the common type of both operands, and decides
  // between the integer and the floating operation. Integers narrower than 32 bits have no
  // multiplication here, so callers widen them first.
  const operand_type_code code = getOperandKind(r);
  if (isWordInteger(code)) return createGIMul(r, a, b);
  if (isFloating(code)) return createGFMul(r, a, b, false, false);
  SIMDGEN_INTERNAL_ERROR("Unavailable dtype found.");
}

OPER* ILBuilder::createDivide(VALUE* a, VALUE* b) {
  unifyOperands(a, b);
  VALUE* r = createTempLike(a);
  const operand_type_code code = getOperandKind(r);
  if (code == TC_P64 || isWordInteger(code)) return createDiv(r, a, b);
  // A floating division is built as a multiplication whose last flag is set, which is the one
  // difference from the call in createMultiply.
  if (isFloating(code)) return createGFMul(r, a, b, false, true);
  SIMDGEN_INTERNAL_ERROR("Unavailable dtype found.");
}

OPER* ILBuilder::createLogicalAnd(VALUE* val1, VALUE* val2) { return logical(*this, LOGIC_AND, val1, val2); }
OPER* ILBuilder::createLogicalOr(VALUE* val1, VALUE* val2) { return logical(*this, LOGIC_OR, val1, val2); }

// Brings the shifted value to a type whose signedness fits the kind of shift, and for a 32-bit
// logical right shift also limits the amount. It may emit operations, so it has to run before the
// shift itself is built.
void ILBuilder::AdjustShiftOperands(shift_kind kind, VALUE*& shifted, VALUE*& amount) {
  // A narrow value is shifted in the 32-bit integer of its signedness.
  DataType w = getValueDType(shifted);
  if (w.width() <= 31) w = DataType::makeInteger(32, w.isSigned());
  // False just where w was widened above, that is, for values of at most 31 bits.
  const bool sameWidth = w.width() == getValueWidth(shifted);
  switch (kind) {
    case SHIFT_LSR:
      // Zeros must come in from the left, so a value of full width is retyped as unsigned and a
      // narrow one is zero-extended: an 8-bit -1 becomes 255. At 32 bits the amount is then masked
      // with 31, so 33 shifts by 1, where a 64-bit shift would take 33 in full and leave 0.
      shifted = sameWidth ? asUnsigned(shifted) : insertOperationAs(w, createZExtTo(w, shifted));
      // The machine has only a 64-bit logical shift.
      if (w.width() == 32)
        amount = insertOperationAs(amount->dtype, createBitAnd(amount, constant::emitInteger(amount->dtype, 31)));
      return;
    // Copies of the sign bit must come in, so the value is made signed: an 8-bit pattern 0x80
    // extends to -128, and shifted right by 1 it gives -64.
    case SHIFT_ASHR: shifted = sameWidth ? asSigned(shifted) : insertOperationAs(w, createSExtTo(w, shifted)); return;
    case SHIFT_LSL:
      // Bits that enter on the right do not depend on the sign, so a value of full width keeps its
      // type. A narrow integer goes to signed 32 bits.
      if (!sameWidth) shifted = promoteToInt32(shifted);
      return;
    default: SIMDGEN_INTERNAL_ERROR("Unknown shift kind");
  }
}

OPER* ILBuilder::createShiftLeft(VALUE* shifted, VALUE* amount) { return shift(*this, SHIFT_LSL, shifted, amount); }

OPER* ILBuilder::createShiftRight(VALUE* shifted, VALUE* amount, bool logical) {
  return shift(*this, logical ? SHIFT_LSR : SHIFT_ASHR, shifted, amount);
}

}  // namespace simdgen
