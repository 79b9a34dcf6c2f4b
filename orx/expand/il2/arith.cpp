// Negation, division, shifts and absolute values.

#include "il2/arith.h"

#include "option/settings.h"
#include "rewrite/rewriter.h"
#include "util/fatal.h"

using namespace formula;

namespace {

// The kind of shift decides what comes in from the left, whatever the type of the constant.
VALUE* folded_shift(shift_kind kind, DTYPE dtype, VALUE* value, VALUE* count) {
  if (!CONST_Is_Int(value) || !DTYPE_Is_Integer_Or_Pointer(dtype)) return nullptr;
  if (kind == SHIFT_LSL) return CONST_Shift_Left_By(CONST_Convert(dtype, value), count);
  if (kind != SHIFT_LSR && kind != SHIFT_ASHR) return nullptr;
  const bool is_logical = kind == SHIFT_LSR || value->dtype == DTYPE_I64;
  const DTYPE shifted = DTYPE_Make(is_logical ? BTYPE_I : BTYPE_SI, std::max(DTYPE_Width(value->dtype), 32));
  return CONST_Shift_Right_By(CONST_Convert(shifted, value), count);
}

}  // namespace

// 0.0 - 0.0 is not the negative zero, and a product keeps the sign of a NaN: a floating negation flips the sign bit,
// which an F32 has at the top of its register and an F128 at the top of its upper word. Operations on an F32 clear
// the lower half of its register, and so does this one.
void IL2_Expand_Neg(STAT* stat) {
  Rewriter r(stat);
  VALUE* x = stat->oper->src1();
  if (r.fold(CONST_Negate(x))) return;
  const DTYPE dtype = r.dest->dtype;
  if (!DTYPE_Is_Float(x->dtype) || P2OPT_negate_is_zero_minus) return r.become(sub(CONST_Make(dtype, 0), x));
  if (dtype == DTYPE_F128) {
    VALUE* high = r.let(bit_xor(r.let(high_word(x)), u64(SIGN_BIT)));
    return r.become(combine(high, r.let(low_word(x))));
  }
  if (dtype == DTYPE_F32) x = r.let(bit_and(x, u64(~LOW_HALF)));
  r.become(bit_xor(x, u64(SIGN_BIT)));
}

void IL2_Expand_Div(STAT* stat) {
  Rewriter r(stat);
  const operand_type_code type = stat->oper->type();
  VALUE *dividend = stat->oper->src1(), *divisor = stat->oper->src2();
  if (r.fold(CONST_Divide(dividend, divisor)) || !VALUE_Is_Const(divisor)) return;

  require(TC_Is_Word_Integer(type) && type != TC_P64, "Illegal ARITH op field");
  if (CONST_Is_Int(divisor, 1)) {
    r.become(copy(dividend));
  } else if (CONST_Is_Int(divisor, -1) && TC_Is_Signed(type)) {
    r.become(compute(OP_NEG, r.dest->dtype, dividend));
    IL2_Expand_Neg(stat);
  }
}

void IL2_Expand_Recip(STAT* stat) {
  Rewriter r(stat);
  VALUE* x = stat->oper->src1();
  VALUE* one = CONST_Make(x->dtype, 1);
  if (!r.fold(CONST_Divide(one, x))) r.become(divide(one, x));
}

void IL2_Expand_Shift(STAT* stat) {
  Rewriter r(stat);
  const OPER* op = stat->oper;
  VALUE* value = op->src1();
  if (r.fold(folded_shift(op->shift(), r.dest->dtype, value, op->src2()))) return;

  // A shift to the right works in the type of what it shifts, which a sign extension makes wider than its result.
  operation_word word = op->with_group(OP_LSHIFT);
  if ((op->shift() == SHIFT_LSR || op->shift() == SHIFT_ASHR) && TC_Is_Word_Integer(VALUE_Type_Code(value)))
    word.set_second_type(VALUE_Type_Code(value));
  STAT_Change_Word(stat, word);
}

void IL2_Expand_Fabs(STAT* stat) {
  VALUE* x = stat->oper->src1();
  const int sign = CONST_Sign(x);
  require(sign >= CONST_UNORDERED && sign <= 1, "Illegal absolute value");
  if (sign != CONST_UNORDERED && Rewriter(stat).fold(sign < 0 || CONST_Is_Negative_Zero(x) ? CONST_Negate(x) : x))
    return;
  require(TC_Is_Float(stat->oper->type()), "Illegal ARITH op field");
}

void IL2_Check_Fsqrt(STAT* stat) { require(TC_Is_Float(stat->oper->type()), "Illegal ARITH op field"); }
