// GraphBuilder: comparisons, branches, conversions and arithmetic.

#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/GraphBuild.h"

namespace simdgen {

namespace {

DataType getValueDType(const VALUE* value) { return GraphBuilder::getValueDType(value); }

operation_word typedLike(operation_group group, const VALUE* value) {
  return {group, getOperand(getValueDTYPE(value))};
}

// An integer of its width may be added to a pointer.
bool isCorrectDataTypeOperands(const VALUE* first, const VALUE* second) {
  return getValueDTYPE(first).isPointer() ? getValueDTYPE(second).isPtrCompatible() : haveSameDType(first, second);
}

OPER* createUnaryOperator(operation_word word, VALUE* result, VALUE* operand) {
  return OPER_New_Unary(word, result, operand);
}

// No type check: a shift amount has a type of its own.
OPER* createBinaryOperator(operation_word word, VALUE* result, VALUE* first, VALUE* second) {
  return OPER_New_Binary(word, result, first, second);
}

OPER* createBinaryReadOperator(operation_word word, VALUE* result, VALUE* operand1, VALUE* operand2) {
  SIMDGEN_ASSERT(isCorrectDataTypeOperands(operand1, operand2));
  return OPER_New_Nary(word, result, {operand1, operand2});
}

OPER* createBinaryFlagReadOperator(operation_word word, VALUE* result, VALUE* operand1, VALUE* operand2,
                                   bool invertFirst, bool invertSecond) {
  SIMDGEN_ASSERT(isCorrectDataTypeOperands(operand1, operand2));
  return OPER_New_Nary(word, result, {operand1, operand2}, {invertFirst, invertSecond});
}

// Floating values are never compared by a branch directly.
OPER* newBranch(GraphBuilder& builder, operation_group group, comparison_code predicate, VALUE* val1, VALUE* val2,
                BBLOCK* onTrue, BBLOCK* onFalse, float probability) {
  SIMDGEN_ASSERT(getValueDType(val1) == getValueDType(val2));
  const DTYPE cmpty = getValueDType(val1);
  SIMDGEN_ASSERT(DataType(cmpty).isInteger(32) || DataType(cmpty).isPtrCompatible());
  SIMDGEN_ASSERT_AS(!builder.hasTerminator(), "!hasTerminator()");
  // The taken edge must come first, so it is pushed last.
  builder.pushEdge(onFalse);
  builder.pushEdge(onTrue);
  return OPER_New_Branch(typedLike(group, val1).with_comparison(predicate), val1, val2, probability);
}

OPER* newSelect(operation_group group, VALUE* res, comparison_code predicate, VALUE* val1, VALUE* val2, VALUE* succ,
                VALUE* fail) {
  SIMDGEN_ASSERT(getValueDType(val1) == getValueDType(val2));
  SIMDGEN_ASSERT(getValueDType(succ) == getValueDType(fail));
  SIMDGEN_ASSERT(getValueDType(res) == getValueDType(succ));
  return OPER_New_Select(typedLike(group, val1).with_comparison(predicate), res, val1, val2, succ, fail);
}

OPER* newExtension(operation_group group, VALUE* to, VALUE* from) {
  const DataType dto = getValueDType(to), dfrom = getValueDType(from);
  SIMDGEN_ASSERT(dto.width() >= dfrom.width());
  SIMDGEN_ASSERT(dfrom.isInteger() || dfrom.isPointer());
  SIMDGEN_ASSERT(dto.isInteger() || dto.isPointer());
  return OPER_New_Conversion(group, to, from);
}

}  // namespace

OPER* GraphBuilder::createEqt(VALUE* result, comparison_code predicate, VALUE* val1, VALUE* val2) {
  return createBinaryOperator(typedLike(OP_EQT, val1).with_comparison(predicate), result, val1, val2);
}

OPER* GraphBuilder::createRel(VALUE* result, comparison_code predicate, VALUE* val1, VALUE* val2) {
  return createBinaryOperator(typedLike(OP_REL, val1).with_comparison(predicate), result, val1, val2);
}

OPER* GraphBuilder::createIfEqt(comparison_code predicate, VALUE* val1, VALUE* val2, BBLOCK* onTrue, BBLOCK* onFalse,
                                float probability) {
  return newBranch(*this, OP_IF_EQT, predicate, val1, val2, onTrue, onFalse, probability);
}

OPER* GraphBuilder::createIfRel(comparison_code predicate, VALUE* val1, VALUE* val2, BBLOCK* onTrue, BBLOCK* onFalse,
                                float probability) {
  return newBranch(*this, OP_IF_REL, predicate, val1, val2, onTrue, onFalse, probability);
}

OPER* GraphBuilder::createSelectEqt(VALUE* res, comparison_code predicate, VALUE* val1, VALUE* val2, VALUE* succ,
                                    VALUE* fail) {
  return newSelect(OP_SLCT_EQT, res, predicate, val1, val2, succ, fail);
}

OPER* GraphBuilder::createSelectRel(VALUE* res, comparison_code predicate, VALUE* val1, VALUE* val2, VALUE* succ,
                                    VALUE* fail) {
  return newSelect(OP_SLCT_REL, res, predicate, val1, val2, succ, fail);
}

OPER* GraphBuilder::createAssign(VALUE* to, VALUE* from) {
  const DTYPE dto = getValueDType(to), dfrom = getValueDType(from);
  SIMDGEN_ASSERT(dto == dfrom);
  SIMDGEN_ASSERT(DataType(dto).isScalar());
  return OPER_New_Assign(to, from);
}

// Between integers and pointers the kind or the width must change, between floating types the width.
OPER* GraphBuilder::createConv(VALUE* to, VALUE* from) {
  const DTYPE dto = getValueDType(to), dfrom = getValueDType(from);
  SIMDGEN_ASSERT(DataType(dfrom).compatibleWith(dto));
  if (DataType(dfrom).isIntegerLike())
    SIMDGEN_ASSERT(!DataType(dfrom).hasSameBType(dto) || !DataType(dfrom).hasSameWidth(dto));
  else
    SIMDGEN_ASSERT(!DataType(dfrom).hasSameWidth(dto));
  return OPER_New_Conversion(OP_CONV, to, from);
}

OPER* GraphBuilder::createSExt(VALUE* to, VALUE* from) { return newExtension(OP_SEXT, to, from); }
OPER* GraphBuilder::createZExt(VALUE* to, VALUE* from) { return newExtension(OP_ZEXT, to, from); }

OPER* GraphBuilder::createFix(VALUE* to, VALUE* from) {
  const DTYPE dto = getValueDType(to);
  SIMDGEN_ASSERT(DataType(dto).isInteger() || DataType(dto).isPointer());
  if (!getValueDType(from).isFloat()) SIMDGEN_INTERNAL_ERROR("Unexpected dtype found.");
  return OPER_New_Conversion(OP_FIX, to, from);
}

OPER* GraphBuilder::createILFloat(VALUE* to, VALUE* from) {
  const DTYPE dto = getValueDType(to);
  SIMDGEN_ASSERT(DataType(dto).isFloat());
  if (!getValueDType(from).isIntegerLike()) SIMDGEN_INTERNAL_ERROR("Unexpected dtype found.");
  return OPER_New_Conversion(OP_ILFLOAT, to, from);
}

OPER* GraphBuilder::createNeg(VALUE* result, VALUE* from) {
  SIMDGEN_ASSERT(getValueDType(result) == getValueDType(from));
  SIMDGEN_ASSERT(DataType(getValueDType(result)).isFloat());
  return createUnaryOperator(typedLike(OP_NEG, result), result, from);
}

OPER* GraphBuilder::createComb(VALUE* result, VALUE* upper, VALUE* lower) {
  SIMDGEN_ASSERT_AS(getValueDType(upper).hasSameWidth(getValueDType(lower)),
                    "DataType(getValueDType(upper)) .hasSameWidth(DataType(getValueDType(lower)))");
  SIMDGEN_ASSERT_AS(getValueDType(result).width() == getValueDType(upper).width() + getValueDType(lower).width(),
                    "DataType(getValueDType(result)).width() == DataType(getValueDType(upper)).width() + "
                    "DataType(getValueDType(lower)).width()");
  return createBinaryOperator(OP_COMB, result, upper, lower);
}

OPER* GraphBuilder::createShift(VALUE* result, shift_kind predicate, VALUE* shifted, VALUE* amount) {
  SIMDGEN_ASSERT_AS(predicate == SHIFT_LSL || predicate == SHIFT_LSR || predicate == SHIFT_ASHR,
                    "predicate == LSL || predicate == LSR || predicate == ASHR");
  if (predicate != SHIFT_LSL) SIMDGEN_ASSERT(getValueWidth(shifted) == 32 || getValueWidth(shifted) == 64);
  return createBinaryOperator(typedLike(OP_SHIFT, result).with_shift(predicate), result, shifted, amount);
}

OPER* GraphBuilder::createDiv(VALUE* result, VALUE* first, VALUE* second) {
  return createBinaryOperator(typedLike(OP_DIV, result), result, first, second);
}

OPER* GraphBuilder::createGIMul(VALUE* result, VALUE* first, VALUE* second) {
  return createBinaryReadOperator(typedLike(OP_GIMUL, result), result, first, second);
}

OPER* GraphBuilder::createGBXorOp(VALUE* result, VALUE* first, VALUE* second) {
  return createBinaryReadOperator(OP_GBXOROP, result, first, second);
}

OPER* GraphBuilder::createGAdd(VALUE* result, VALUE* first, VALUE* second, bool invertFirst, bool invertSecond) {
  return createBinaryFlagReadOperator(typedLike(OP_GADD, result), result, first, second, invertFirst, invertSecond);
}

OPER* GraphBuilder::createGFMul(VALUE* result, VALUE* first, VALUE* second, bool invertFirst, bool invertSecond) {
  return createBinaryFlagReadOperator(typedLike(OP_GFMUL, result), result, first, second, invertFirst, invertSecond);
}

OPER* GraphBuilder::createGAndOr(VALUE* result, logic_kind choice, VALUE* first, VALUE* second, bool invertFirst,
                                 bool invertSecond) {
  const operation_word word = operation_word(OP_GANDOR).with_logic(choice);
  return createBinaryFlagReadOperator(word, result, first, second, invertFirst, invertSecond);
}

OPER* GraphBuilder::createGBAndOr(VALUE* result, logic_kind choice, VALUE* first, VALUE* second, bool invertFirst,
                                  bool invertSecond) {
  const operation_word word = operation_word(OP_GBANDOR).with_logic(choice);
  return createBinaryFlagReadOperator(word, result, first, second, invertFirst, invertSecond);
}

}  // namespace simdgen
