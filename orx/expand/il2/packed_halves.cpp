// What the machine cannot do on packed vectors and on pairs of masks is done once for each half.
//
// Where elements are counted, element 2i is the upper half of lane i and element 2i + 1 the lower one.

#include "il1/temps.h"
#include "il2/arith.h"
#include "il2/vector.h"
#include "oper/construct.h"
#include "util/fatal.h"

using namespace formula;

namespace {

constexpr int HALF_BITS = 32;
enum shuffle_selector { UPPER_HALVES = 2, LOWER_HALVES = 7 };

// Brings one half of a packed vector to where the plain operation reads it. A scalar is there already.
VALUE* half_in_place(Rewriter& r, operation_word word, VALUE* value, packed_half half) {
  if (!VALUE_Is_Vector_Temp(value)) return value;
  const auto shifted = [&](shift_kind kind) {
    TEMP* moved = IL_New_Vector_Temp(DTYPE_I64);
    r.emit(IL2_New_Vlshift_By(kind, moved, value, si64(HALF_BITS), r.statement()));
    return moved;
  };
  if (TC_Is_Float(word.type()) && half == HALF_UP) return value;
  // A conversion takes the lower half with the two halves exchanged.
  if (word.is(OP_VFIX)) {
    const Formula exchanged = compute(OP_VSRD, value->dtype, value, value, si64(HALF_BITS));
    return r.let(exchanged.under(CONST_No_Mask()));
  }
  if (TC_Is_Float(word.type())) return shifted(SHIFT_LSL);
  if (half == HALF_UP) return shifted(SHIFT_LSR);
  // An unsigned conversion reads the whole lane.
  if (!word.is(OP_VILFLOAT)) return value;
  return r.let(compute(OP_VBAND, DTYPE_I64, u64(LOW_HALF), value).giving(value->dtype).under(CONST_No_Mask()));
}

// `scale` * (what the plain group counts in that half of the statement's mask) + `offset`.
VALUE* count_in_half(Rewriter& r, const OPER* op, operation_group group, packed_half half, int scale, int offset) {
  VALUE* count = r.let(compute(group, DTYPE_SI32, IL2_Half_Mask(r, op->src1(), half)));
  if (scale != 1) count = r.let(mul(count, si32(scale)));
  return offset ? r.let(add(count, si32(offset))) : count;
}

}  // namespace

VALUE* IL2_Half_Mask(Rewriter& r, VALUE* pair, packed_half half) {
  if (!VALUE_Is_Temp(pair)) return CONST_No_Mask();
  TEMP* mask = IL_New_Mask_Temp();
  r.emit(half == HALF_UP ? IL2_New_Mgethi(mask, pair, r.statement()) : IL2_New_Mgetlo(mask, pair, r.statement()));
  return mask;
}

void IL2_Expand_By_Halves(STAT* stat, operation_word word) {
  VectorRewriter r(stat);
  const OPER* op = stat->oper;
  const auto result_of_half = [&](packed_half half) {
    VALUE* a = half_in_place(r, word, op->src1(), half);
    VALUE* b = half_in_place(r, word, op->value_in(SLOT_src2), half);
    VALUE* mask = IL2_Half_Mask(r, r.lanes.mask, half);
    if (word.is(OP_VMUL, OP_VDIV) && word == operation_word(word.group(), op->type())) {
      TEMP* result = IL_New_Vector_Temp(r.dest->dtype);
      r.emit((word.is(OP_VMUL) ? IL2_New_Vmul_Masked : IL2_New_Vdiv_Masked)(result, a, b, mask, stat));
      return result;
    }
    return r.let(Formula{word, r.dest->dtype, {a, b}}.under(mask));
  };
  VALUE *upper = result_of_half(HALF_UP), *lower = result_of_half(HALF_LO);
  VALUE* selector = si64(DTYPE_Is_Float(r.dest->dtype) ? UPPER_HALVES : LOWER_HALVES);
  if (!r.is_masked()) return r.become(IL2_New_Vshuffle(r.dest, upper, lower, selector, stat));
  TEMP* joined = IL_New_Vector_Temp(r.dest->dtype);
  r.emit(IL2_New_Vshuffle(joined, upper, lower, selector, stat));
  r.become_copy(joined);
}

// The lane is moved so that the wanted half stands where a scalar of its type does: a F32 in the upper half, an integer
// in the lower one.
void IL2_Expand_Plvs(STAT* stat) {
  Rewriter r(stat);
  const OPER* op = stat->oper;
  const bool is_float = r.dest->dtype == DTYPE_F32;
  VALUE* index = op->element();
  VALUE* distance = nullptr;
  shift_kind kind = SHIFT_LSR;
  switch (op->half()) {
    case HALF_LO:
      distance = si64(is_float ? HALF_BITS : 0);
      kind = SHIFT_LSL;
      break;
    case HALF_UP: distance = si64(is_float ? 0 : HALF_BITS); break;
    case HALF_PN: {
      // Element 2i is the upper half of lane i, element 2i + 1 the lower one.
      VALUE* odd = r.let(bit_and(CONST_Make(index->dtype, 1), index));
      TEMP* amount = IL_New_Temp(DTYPE_I64);
      const operation_word select =
          operation_word(OP_SLCT_EQT, VALUE_Type_Code(index), CMP_EQ).with_second_type(TC_I64);
      VALUE *if_even = si64(is_float ? 0 : HALF_BITS), *if_odd = si64(is_float ? HALF_BITS : 0);
      IL2_Expand_Slct_Eqt(r.emit(OPER_New_Select(select, amount, CONST_Make(index->dtype, 0), odd, if_even, if_odd)));
      distance = amount;
      index = r.let(divide(index, CONST_Make(index->dtype, 2)));
      kind = is_float ? SHIFT_LSL : SHIFT_LSR;
      break;
    }
    default: internal_error("Unexpected packed half");
  }

  VALUE* lane = r.let(compute(OP_LVS, r.dest->dtype, op->src1(), index));
  lane = r.let(compute(operation_word(OP_LSHIFT).with_shift(kind), DTYPE_I64, lane, distance));
  // A signed integer stands in its register extended by its sign.
  if (DTYPE_Is_Signed(r.dest->dtype)) return r.become(convert(r.dest->dtype, lane));
  r.become(bit_and(u64(is_float ? ~LOW_HALF : LOW_HALF), lane).giving(r.dest->dtype));
}

namespace {

// The upper and the lower mask of each source, in that order, then the plain group on the two uppers and on the two
// lowers, joined again.
void expand_by_mask_halves(STAT* stat, operation_group plain) {
  Rewriter r(stat);
  const OPER* op = stat->oper;
  VALUE *a_upper = IL2_Half_Mask(r, op->src1(), HALF_UP), *a_lower = IL2_Half_Mask(r, op->src1(), HALF_LO);
  VALUE *b_upper = nullptr, *b_lower = nullptr;
  if (op->has(SLOT_src2)) {
    b_upper = IL2_Half_Mask(r, op->src2(), HALF_UP);
    b_lower = IL2_Half_Mask(r, op->src2(), HALF_LO);
  }
  VALUE* upper = r.let(compute(plain, DTYPE_I64, a_upper, b_upper));
  VALUE* lower = r.let(compute(plain, DTYPE_I64, a_lower, b_lower));
  r.become(IL2_New_Mcomb(r.dest, upper, lower, stat));
}

// The plain group's count in the upper and in the lower mask of the source.
std::pair<VALUE*, VALUE*> counts_in_halves(Rewriter& r, const OPER* op, operation_group plain) {
  VALUE *upper = IL2_Half_Mask(r, op->src1(), HALF_UP), *lower = IL2_Half_Mask(r, op->src1(), HALF_LO);
  return {r.let(compute(plain, r.dest->dtype, upper)), r.let(compute(plain, r.dest->dtype, lower))};
}

}  // namespace

void IL2_Expand_Pmand(STAT* stat) { expand_by_mask_halves(stat, OP_MAND); }
void IL2_Expand_Pmor(STAT* stat) { expand_by_mask_halves(stat, OP_MOR); }
void IL2_Expand_Pmxor(STAT* stat) { expand_by_mask_halves(stat, OP_MXOR); }
void IL2_Expand_Pmeqv(STAT* stat) { expand_by_mask_halves(stat, OP_MEQV); }
void IL2_Expand_Pmnnd(STAT* stat) { expand_by_mask_halves(stat, OP_MNND); }
void IL2_Expand_Pmneg(STAT* stat) { expand_by_mask_halves(stat, OP_MNEG); }

void IL2_Expand_Pmpopcnt(STAT* stat) {
  Rewriter r(stat);
  const auto [upper, lower] = counts_in_halves(r, stat->oper, OP_MPOPCNT);
  r.become(compute({OP_ADD, TC_SI32}, r.dest->dtype, upper, lower));
}

// The first element that is set.
void IL2_Expand_Pmldz(STAT* stat) {
  Rewriter r(stat);
  VALUE* upper = count_in_half(r, stat->oper, OP_MLDZ, HALF_UP, 2, 0);
  r.become(compute(OP_MIN, DTYPE_SI32, upper, count_in_half(r, stat->oper, OP_MLDZ, HALF_LO, 2, 1)));
}

// One past the last element that is set: the larger of 2 * upper - 1 and 2 * lower, as a select that becomes a MAX.
void IL2_Expand_Pmtone(STAT* stat) {
  Rewriter r(stat);
  const auto [upper, lower] = counts_in_halves(r, stat->oper, OP_MTONE);
  const DTYPE dtype = r.dest->dtype;
  VALUE* upper_twice = r.let(compute({OP_MUL, TC_SI32}, dtype, upper, CONST_Int(dtype, 2)));
  VALUE* upper_end = r.let(compute({OP_SUB, TC_SI32}, dtype, upper_twice, CONST_Int(dtype, 1)));
  VALUE* lower_end = r.let(compute({OP_MUL, TC_SI32}, dtype, lower, CONST_Int(dtype, 2)));
  r.become(OPER_New_Select({OP_SLCT_REL, TC_SI32, CMP_GT}, r.dest, upper_end, lower_end, upper_end, lower_end));
  IL2_Expand_Slct_Rel(stat);
}
