// Comparisons into masks, maxima and minima. The machine forms a mask only from how each lane stands to zero.

#include "il1/temps.h"
#include "il2/vector.h"
#include "util/fatal.h"

using namespace formula;

namespace {

// A vector whose lanes stand to zero in the relation `code` where the comparison holds.
struct ordering {
  VALUE* vector;
  comparison_code code;
};

// Two constants are compared now. Floating ones that stand unordered give a NaN, which is unordered to zero as well;
// what else cannot be compared yet, such as a load-time address, is compared by the program.
VALUE* order_of_scalars(Rewriter& r, operand_type_code type, VALUE* a, VALUE* b) {
  const DTYPE order_dtype = comparison_dtype(type);
  const int order = CONST_Compare(a, b);
  if (order != CONST_UNORDERED) return CONST_Make(order_dtype, order);
  if (!CONST_Is_Float(a) || !CONST_Is_Float(b)) return r.let(compare(type, a, b));
  const int width = DTYPE_Width(order_dtype);
  require(width == 32 || width == 64, "Unexpected floating-point comparison");
  return CONST_Quiet_NaN(width == 32 ? DTYPE_F32 : DTYPE_F64);
}

ordering order_of(VectorRewriter& r, const OPER* op) {
  const operand_type_code type = op->type();
  VALUE *a = op->src1(), *b = op->src2();
  comparison_code code = op->comparison();
  if (!VALUE_Is_Vector_Temp(b)) {
    if (!VALUE_Is_Vector_Temp(a)) return {r.in_vector(order_of_scalars(r, type, a, b)), code};
    std::swap(a, b);
    code = OPER_Comp_Swap(code);
  }
  // The test takes a lane for signed.
  if (CONST_Sign(a) == 0 && (!TC_Is_Unsigned(type) || code <= CMP_NE)) return {b, OPER_Comp_Swap(code)};
  return {r.let(Formula{{r.pick(OP_VCMP, OP_PVCMP), type}, comparison_dtype(type), {r.operand(a), b}}), code};
}

}  // namespace

void IL2_Expand_Vfmask(STAT* stat) {
  VectorRewriter r(stat);
  const operand_type_code type = stat->oper->type();
  require(type != TC_F128 && (!r.packed || DTYPE_Width(comparison_dtype(type)) == 32), "Unexpected comparison");

  const ordering tested = order_of(r, stat->oper);
  VALUE* vector = tested.vector;
  comparison_code code = tested.code;
  // In the IL, but not on the machine, a NaN is unequal to everything.
  if (TC_Is_Float(type) && code == CMP_NE) code = CMP_NENAN;
  if (!r.packed) return r.become(IL2_New_Vfm(code, r.dest, vector, r.lanes.mask, stat));

  const auto test_half = [&](packed_half half) {
    TEMP* tested_half = IL_New_Mask_Temp();
    r.emit(IL2_New_Pvfm(half, code, tested_half, vector, IL2_Half_Mask(r, r.lanes.mask, half), stat));
    return tested_half;
  };
  VALUE* upper = test_half(HALF_UP);
  r.become(IL2_New_Mcomb(r.dest, upper, test_half(HALF_LO), stat));
}

// Two scalars stand alike in every lane, so each half of the mask pair is the plain test of one broadcast.
void IL2_Expand_Pvfmask(STAT* stat) {
  const OPER* op = stat->oper;
  if (VALUE_Is_Vector_Temp(op->src1()) || VALUE_Is_Vector_Temp(op->src2())) return IL2_Expand_Vfmask(stat);
  VectorRewriter r(stat);
  const operand_type_code type = op->type();
  require(type == TC_I32 || type == TC_SI32 || type == TC_F32, "Unexpected comparison");
  comparison_code code = op->comparison();
  if (TC_Is_Float(type) && code == CMP_NE) code = CMP_NENAN;

  VALUE* order = order_of_scalars(r, type, op->src1(), op->src2());
  TEMP* lanes = IL_New_Vector_Temp(order->dtype);
  OPER* broadcast = IL2_New_Vbrd(lanes, order, stat);
  broadcast->mask() = CONST_No_Mask();
  r.emit(broadcast);
  const auto test_half = [&](packed_half half) {
    TEMP* tested_half = IL_New_Mask_Temp();
    r.emit(IL2_New_Vfm(code, tested_half, lanes, IL2_Half_Mask(r, r.lanes.mask, half), stat));
    return tested_half;
  };
  VALUE* upper = test_half(HALF_UP);
  r.become(IL2_New_Mcomb(r.dest, upper, test_half(HALF_LO), stat));
}

void IL2_Expand_Vmax_Vmin(STAT* stat) {
  VectorRewriter r(stat);
  OPER* op = stat->oper;
  const bool is_max = op->is(OP_VMAX, OP_PVMAX);
  VALUE *a = op->src1(), *b = op->src2();
  const int order = CONST_Compare(a, b);
  if (order != CONST_UNORDERED) return r.become_copy(order == 0 || (order > 0) == is_max ? a : b);

  // The machine has only signed extremes, which serve a plain I32 as well, since that is zero-extended.
  if (op->type() == (r.packed ? TC_I32 : TC_I64)) {
    const operation_word beats(r.pick(OP_VFMASK, OP_PVFMASK), op->type(), is_max ? CMP_GT : CMP_LT);
    return r.become_masked(r.merge(r.let(Formula{beats, r.mask_dtype(), {a, b}}), a, b));
  }
  op->src1() = r.operand(a);
  op->src2() = VALUE_Is_Vector_Temp(a) ? r.operand(b) : r.in_vector(b);
}
