// Builds every scalar conversion from the few that the machine has, so that none rounds more than once.

#include "il2/arith.h"
#include "il2/call.h"
#include "rewrite/rewriter.h"
#include "util/fatal.h"

using namespace formula;

namespace {

bool fold_conversion(Rewriter& r, VALUE* source) { return r.fold(CONST_Convert(r.dest->dtype, source)); }

// Narrowing an F128 rounds. With the bits that will not fit cleared first, it truncates.
VALUE* truncated_to_f64(Rewriter& r, VALUE* quad) {
  constexpr uint64_t LOW_BITS_KEPT = 0xf000000000000000;
  VALUE* low = r.let(bit_and(r.let(low_word(quad)), u64(LOW_BITS_KEPT)));
  return r.let(convert(DTYPE_F64, r.let(combine(r.let(high_word(quad)), low))));
}

VALUE* truncated_to_f32(Rewriter& r, VALUE* quad) {
  constexpr uint64_t HIGH_BITS_KEPT = 0xfffffffffc000000;
  VALUE* high = r.let(bit_and(r.let(high_word(quad)), u64(HIGH_BITS_KEPT)));
  return r.let(convert(DTYPE_F32, r.let(combine(high, r.let(copy(u64(0)))))));
}

// An F64 with the same integer part, if that has at most 53 bits.
VALUE* as_f64(Rewriter& r, VALUE* x) {
  return x->dtype == DTYPE_F128 ? truncated_to_f64(r, x) : r.converted(DTYPE_F64, x);
}

// The leading 53 bits and the rest have the same sign, so each may be truncated on its own.
void fix_quad_to_signed(Rewriter& r, VALUE* quad) {
  VALUE* leading = truncated_to_f64(r, quad);
  VALUE* rest = truncated_to_f64(r, r.let(sub(quad, r.let(convert(DTYPE_F128, leading)))));
  VALUE* whole = r.let(fix(DTYPE_SI64, leading));
  r.become(add(whole, r.let(fix(DTYPE_SI64, rest))));
}

void fix_double_to_unsigned(Rewriter& r, VALUE* x) {
  Rewriter head = r.cut(), small = r.new_block(), large = r.new_block();
  VALUE* limit = head.let(copy(CONST_Float(DTYPE_F64, TWO_TO_THE_63)));
  head.branch({OP_IF_REL, TC_F64, CMP_LT}, x, limit, BRANCH_SLIGHTLY_LIKELY, small, large);

  VALUE* bits = small.let(fix(DTYPE_SI64, x));
  small.jump(r);

  VALUE* excess = large.let(fix(DTYPE_SI64, large.let(sub(x, limit))));
  large.set(bits, bit_xor(excess, si64(INT64_MIN)));
  large.jump(r);

  r.become(convert(r.dest->dtype, bits));
}

// Both halves of a 64-bit integer are exact as F64, so only their sum rounds, and as F128 not even that.
Formula sum_of_halves(Rewriter& r, DTYPE dtype, VALUE* n, bool is_unsigned) {
  VALUE* high = r.let(shift(is_unsigned ? SHIFT_LSR : SHIFT_ASHR, n, 32).giving(DTYPE_SI64));
  VALUE* low = r.let(bit_and(n, u64(LOW_HALF)).giving(DTYPE_SI64));
  high = r.let(mul(r.let(to_float(DTYPE_F64, high)), CONST_Float(DTYPE_F64, TWO_TO_THE_32)));
  low = r.let(to_float(DTYPE_F64, low));
  high = r.converted(dtype, high);
  return add(high, r.converted(dtype, low));
}

void fold_word(STAT* stat, VALUE* (*word_of)(const VALUE*)) {
  if (VALUE_Is_Const(stat->oper->src1())) Rewriter(stat).fold(word_of(stat->oper->src1()));
}

}  // namespace

void IL2_Expand_Conv(STAT* stat) {
  const OPER* op = stat->oper;
  Rewriter r(stat);
  if (!fold_conversion(r, op->src1()) && op->result_type() == op->type()) r.become(copy(op->src1()));
}

void IL2_Expand_Fix(STAT* stat) {
  Rewriter r(stat);
  VALUE* x = stat->oper->src1();
  if (fold_conversion(r, x)) return;
  require(TC_Is_Float(stat->oper->type()), "Illegal ARITH op field");
  const bool is_quad = x->dtype == DTYPE_F128;

  switch (stat->oper->result_type()) {
    case TC_I8:
    case TC_SI8:
    case TC_I16:
    case TC_SI16: return r.become(convert(r.dest->dtype, r.let(fix(DTYPE_SI32, is_quad ? truncated_to_f32(r, x) : x))));
    case TC_I32: return r.become(convert(r.dest->dtype, r.let(fix(DTYPE_SI64, as_f64(r, x)))));
    case TC_SI32: return r.become(fix(DTYPE_SI32, is_quad ? truncated_to_f64(r, x) : x));
    case TC_I64:
      return is_quad ? r.become(IL2_New_Call(BFK_ulfixl, r.dest, {x})) : fix_double_to_unsigned(r, as_f64(r, x));
    case TC_SI64: return is_quad ? fix_quad_to_signed(r, x) : r.become(fix(DTYPE_SI64, as_f64(r, x)));
    default: internal_error("Illegal CONV op field");
  }
}

void IL2_Expand_Ilfloat(STAT* stat) {
  Rewriter r(stat);
  VALUE* n = stat->oper->src1();
  if (fold_conversion(r, n)) return;
  const operand_type_code from = stat->oper->type();
  const DTYPE to = r.dest->dtype;
  require(TC_Is_Float(stat->oper->result_type()), "Illegal ILFLOAT op field");
  require(TC_Is_Integer(from), "Illegal ARITH op field");

  if (DTYPE_Width(n->dtype) < 64) {
    n = r.converted(from == TC_I32 ? DTYPE_SI64 : DTYPE_SI32, n);
    const bool is_direct = to == DTYPE_F64 || (to == DTYPE_F32 && from != TC_I32);
    return r.become(is_direct ? to_float(to, n) : convert(to, r.let(to_float(DTYPE_F64, n))));
  }
  const bool is_unsigned = from == TC_I64;
  if (to == DTYPE_F32) return r.become(convert(to, r.let(sum_of_halves(r, DTYPE_F128, n, is_unsigned))));
  if (to == DTYPE_F128 || is_unsigned) r.become(sum_of_halves(r, to, n, is_unsigned));
}

// The code generators take the two words as they stand.
void IL2_Expand_Comb(STAT*) {}
void IL2_Expand_Gethi(STAT* stat) { fold_word(stat, CONST_Get_High_Qword); }
void IL2_Expand_Getlo(STAT* stat) { fold_word(stat, CONST_Get_Low_Qword); }
