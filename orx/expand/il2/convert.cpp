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

// The statement becomes the test; both paths leave the bits of the unsigned value in one signed temp, which the join
// converts. A value of 2^63 itself takes the direct path, where the fixing gives the lowest signed value: those bits.
void fix_double_to_unsigned(Rewriter& r, STAT* test, VALUE* x) {
  VALUE* dest = r.dest;
  VALUE* limit = r.let(copy(CONST_Float(DTYPE_F64, TWO_TO_THE_63)));
  r.become(OPER_New_Branch({OP_IF_REL, TC_F64, CMP_LE}, x, limit, BRANCH_SLIGHTLY_LIKELY));

  BBLOCK* head = test->bblock;
  BBLOCK* rest = STAT_Split_Bblock_After(test);
  Rewriter small = r.new_block(), large = r.new_block(), join = r.new_block();
  remove_flow_edge(head, rest);
  add_flow_edge(head, large.block());
  add_flow_edge(head, small.block());
  add_flow_edge(large.block(), join.block());
  add_flow_edge(small.block(), join.block());
  add_flow_edge(join.block(), rest);

  TEMP* bits = small.let(fix(DTYPE_SI64, x));
  VALUE* excess = large.let(fix(DTYPE_SI64, large.let(sub(x, limit))));
  large.set(bits, bit_xor(excess, si64(INT64_MIN)));
  join.set(dest, convert(dest->dtype, bits));
}

// Both halves of a 64-bit integer are exact as F64, so only their sum rounds, and as F128 not even that. (Halving
// the value and doubling the result would round twice: 2^54 + 3 would become 2^54, not 2^54 + 4.)
Formula sum_of_halves(Rewriter& r, DTYPE dtype, VALUE* n, bool is_unsigned) {
  VALUE* high = r.let(shift(is_unsigned ? SHIFT_LSR : SHIFT_ASHR, n, 32).giving(DTYPE_SI64));
  VALUE* low = r.let(bit_and(n, u64(LOW_HALF)).giving(DTYPE_SI64));
  high = r.let(mul(r.let(to_float(DTYPE_F64, high)), CONST_Float(DTYPE_F64, TWO_TO_THE_32)));
  low = r.let(to_float(DTYPE_F64, low));
  high = r.converted(dtype, high);
  return add(high, r.converted(dtype, low));
}

// The nearest F64 and what it misses by: both are exact as F128, and so is their sum. Where the nearest is 2^63, the
// fixing gives the lowest signed value, and the difference, taken modulo 2^64, is still the right one.
Formula exact_quad(Rewriter& r, VALUE* n) {
  VALUE* nearest = r.let(to_float(DTYPE_F64, n));
  VALUE* whole = r.let(fix(DTYPE_SI64, nearest));
  VALUE* miss = r.let(to_float(DTYPE_F64, r.let(sub(n, whole).in(DTYPE_SI64))));
  VALUE* low = r.converted(DTYPE_F128, miss);
  return add(low, r.converted(DTYPE_F128, nearest));
}

// Half the value, exact as F128, doubled, and the bit that halving dropped.
Formula exact_unsigned_quad(Rewriter& r, VALUE* n) {
  VALUE* half = r.let(shift(SHIFT_LSR, n, 1).giving(DTYPE_SI64));
  VALUE* doubled = r.let(mul(r.let(exact_quad(r, half)), CONST_Make(DTYPE_F128, 2)));
  VALUE* last = r.let(to_float(DTYPE_F64, r.let(bit_and(n, si64(1)).giving(DTYPE_SI64))));
  return add(doubled, r.converted(DTYPE_F128, last));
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

namespace {

// Every conversion that a sequence makes goes through the rule of conversions in its turn.
void expand_made_conversion(STAT* stat) {
  if (stat->oper->is(OP_CONV)) IL2_Expand_Conv(stat);
}

}  // namespace

void IL2_Expand_Fix(STAT* stat) {
  Rewriter r(stat, expand_made_conversion);
  VALUE* x = stat->oper->src1();
  if (fold_conversion(r, x)) return;
  const operand_type_code from = stat->oper->type();
  auto check_source = [from] { require(TC_Is_Float(from), "Illegal ARITH op field"); };

  switch (stat->oper->result_type()) {
    case TC_I8:
    case TC_SI8:
    case TC_I16:
    case TC_SI16:
      check_source();
      return r.become(convert(r.dest->dtype, r.let(fix(DTYPE_SI32, from == TC_F128 ? truncated_to_f32(r, x) : x))));
    case TC_I32: check_source(); return r.become(convert(r.dest->dtype, r.let(fix(DTYPE_SI64, as_f64(r, x)))));
    case TC_SI32:
      check_source();
      if (from == TC_F128) r.become(fix(DTYPE_SI32, truncated_to_f64(r, x)));
      return;
    case TC_I64:
      check_source();
      if (from == TC_F128) return r.become(IL2_New_Call(BFK_ulfixl, r.dest, {x}));
      return fix_double_to_unsigned(r, stat, r.converted(DTYPE_F64, x));
    case TC_SI64:
      check_source();
      if (from == TC_F128) return fix_quad_to_signed(r, x);
      if (from == TC_F32) r.become(fix(DTYPE_SI64, r.converted(DTYPE_F64, x)));
      return;
    default: internal_error("Illegal CONV op field");
  }
}

void IL2_Expand_Ilfloat(STAT* stat) {
  Rewriter r(stat, expand_made_conversion);
  VALUE* n = stat->oper->src1();
  if (fold_conversion(r, n)) return;
  operand_type_code from = stat->oper->type();
  const bool is_narrow = TC_Is_Integer(from) && TC_Width(from) < 32;
  if (is_narrow) {
    n = r.converted(DTYPE_SI32, n);
    from = TC_SI32;
  }
  const DTYPE to = r.dest->dtype;
  require(TC_Is_Float(stat->oper->result_type()), "Illegal ILFLOAT op field");
  require(TC_Is_Integer(from), "Illegal ARITH op field");

  switch (from) {
    case TC_I32: {
      VALUE* wide = r.converted(DTYPE_SI64, n);
      if (to == DTYPE_F64) return r.become(to_float(DTYPE_F64, wide));
      return r.become(convert(to, r.let(to_float(DTYPE_F64, wide))));
    }
    case TC_SI32:
      if (to == DTYPE_F128) return r.become(convert(to, r.let(to_float(DTYPE_F64, n))));
      if (is_narrow) r.become(to_float(to, n));
      return;
    case TC_I64:
      // Through F64 the result would round twice; through an exact F128, once.
      if (to == DTYPE_F128) return r.become(exact_unsigned_quad(r, n));
      if (to == DTYPE_F32) return r.become(convert(to, r.let(sum_of_halves(r, DTYPE_F128, n, true))));
      return r.become(sum_of_halves(r, to, n, true));
    default:  // SI64 and P64
      if (to == DTYPE_F128) return r.become(exact_quad(r, n));
      if (to == DTYPE_F32) r.become(convert(to, r.let(sum_of_halves(r, DTYPE_F128, n, false))));
      return;
  }
}

// The code generators take the two words as they stand.
void IL2_Expand_Comb(STAT*) {}
void IL2_Expand_Gethi(STAT* stat) { fold_word(stat, CONST_Get_High_Qword); }
void IL2_Expand_Getlo(STAT* stat) { fold_word(stat, CONST_Get_Low_Qword); }
