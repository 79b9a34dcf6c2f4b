// Brings vector and packed arithmetic to IL-3, which has groups of its own for floating values.

#include "il1/temps.h"
#include "il2/call.h"
#include "il3/arith.h"
#include "il3/expand.h"
#include "option/settings.h"
#include "util/fatal.h"

using namespace formula;

namespace {

bool is_short_float(operand_type_code type) { return type == TC_F32 || type == TC_F64; }

OPER* regroup_by_type(STAT* stat, operation_group integer, operation_group floating) {
  const OPER* op = stat->oper;
  const operand_type_code type = op->type();
  if (op->has(OPER_PROP_PACKED))
    require(type == TC_I32 || type == TC_SI32 || type == TC_F32);
  else
    require(TC_Is_Word_Integer(type) || is_short_float(type));
  return STAT_Change_Word(stat, op->with_group(TC_Is_Float(type) ? floating : integer));
}

void expand_binary(STAT* stat, operation_group integer, operation_group floating, bool commutative) {
  regroup_by_type(stat, integer, floating);
  IL3_Legalize_Vector_Operands(stat, commutative);
}

// A plain I32 is zero-extended, and so in the right order as an SI64.
void expand_extreme(STAT* stat, operation_group integer, operation_group floating) {
  OPER* op = stat->oper;
  if (op->type() == TC_I32 && !op->has(OPER_PROP_PACKED)) op->set_type(TC_SI64);
  require(!TC_Is_Unsigned(op->type()));
  expand_binary(stat, integer, floating, /*commutative=*/true);
}

void expand_reduction(STAT* stat, operation_group floating) {
  if (stat->oper->type() == TC_P64) stat->oper->set_type(TC_SI64);
  regroup_by_type(stat, stat->oper->group(), floating);
}

// The routines of one family, by which operand is a scalar.
struct division_routines {
  builtin_kind neither, dividend, divisor;
};

division_routines routines_for(const OPER* op) {
  if (op->is(OP_PVDIV) && OPER_Is_Masked(op)) return {BFK_vec_pfdivf_m, BFK_vec_pfsdivf_m, BFK_vec_pfdivsf_m};
  if (op->is(OP_PVDIV)) return {BFK_vec_pfdivf, BFK_vec_pfsdivf, BFK_vec_pfdivsf};
  const bool is_single = op->type() == TC_F32;
  if (P2OPT_use_low_precise_divide_function)
    return is_single ? division_routines{BFK_vec_fdivf_lp, BFK_vec_fsdivf_lp, BFK_vec_fdivsf_lp}
                     : division_routines{BFK_vec_fdiv_lp, BFK_vec_fsdiv_lp, BFK_vec_fdivs_lp};
  return is_single ? division_routines{BFK_vec_fdivf, BFK_vec_fsdivf, BFK_vec_fdivsf}
                   : division_routines{BFK_vec_fdiv, BFK_vec_fsdiv, BFK_vec_fdivs};
}

void become_division_call(STAT* stat) {
  IL3_Rewriter r(stat);
  const OPER* op = stat->oper;
  VALUE *a = op->src1(), *b = op->src2();
  require(VALUE_Is_Vector_Temp(a) || VALUE_Is_Vector_Temp(b), "Unexpected operand kind.");
  const division_routines family = routines_for(op);
  const builtin_kind routine = !VALUE_Is_Vector_Temp(a)   ? family.dividend
                               : !VALUE_Is_Vector_Temp(b) ? family.divisor
                                                          : family.neither;
  const vector_lanes lanes = {r.lanes.mask, r.lanes.length ? r.lanes.length : si32(GLOB_max_vector_length)};
  if (!OPER_Is_Masked(op) || P2OPT_inline_intrin_vec_fdiv)
    return r.become(IL2_New_Call(routine, r.dest, {a, b}, lanes));

  // Unlike the sequence that may replace it, a real call does not keep the lanes outside the mask.
  TEMP* quotient = IL_New_Vector_Temp(r.dest->dtype);
  r.emit(IL2_New_Call(routine, quotient, {a, b}, lanes));
  r.become(compute(op->is(OP_PVDIV) ? OP_PVMRG : OP_VMRG, r.dest->dtype, quotient, r.dest));
}

void IL3_Expand_VDIV(STAT* stat) {
  const bool by_instruction = P2OPT_use_vfdiv_instruction || P2OPT_vec_intrin_with_check;
  if (is_short_float(stat->oper->type()) && !by_instruction) return become_division_call(stat);
  expand_binary(stat, OP_VDIV, OP_VFDIV, /*commutative=*/false);
}

void IL3_Expand_PVDIV(STAT* stat) {
  if (stat->oper->type() == TC_F32) become_division_call(stat);
}

// Logical shifts exist in 64 bits only; a left shift of a 32-bit lane is the arithmetic one, which keeps the lane's
// extension.
void IL3_Expand_VLSHIFT(STAT* stat) {
  OPER* op = stat->oper;
  if (op->shift() == SHIFT_LSL || op->shift() == SHIFT_LSR) {
    const operand_type_code type = op->second_type();
    require(TC_Is_Word_Integer(type) && type != TC_P64, "Unexpected shift operand type.");
    if (op->shift() == SHIFT_LSL && type < TC_I64)
      op->set_shift(SHIFT_ASHL);
    else
      op->set_second_type(TC_I64);
  }
  IL3_Legalize_Vector_Operands(stat, /*commutative=*/false);
}

// An SI32 lane holds its value sign-extended. An I32 above 2^31 - 1 arrives zero-extended, which an OR with zero would
// keep, so an I32 becomes an SI32 by the 32-bit addition that the wider types take as well.
void IL3_Expand_VCNV(STAT* stat) {
  IL3_Rewriter r(stat);
  const operand_type_code to = stat->oper->result_type(), from = stat->oper->type();
  VALUE* source = stat->oper->src1();
  require(TC_Is_Word_Integer(from));
  switch (to) {
    case TC_I32: require(from != TC_I32); return r.become(compute(OP_VBAND, DTYPE_I32, u64(LOW_HALF), source));
    case TC_SI32: require(from != TC_SI32); return r.become(compute(OP_VADD, DTYPE_SI32, si32(0), source));
    case TC_P64:
    case TC_I64:
    case TC_SI64: return r.become(compute(OP_VBOR, DTYPE_I64, u64(0), source));
    default: internal_error(nullptr);
  }
}

void IL3_Expand_VFABS(STAT* stat) {
  IL3_Rewriter(stat).become(compute(OP_VBAND, DTYPE_I64, u64(~SIGN_BIT), stat->oper->src1()));
}

// A constant length that the instruction holds stays an immediate, in the signed type of its width.
void IL3_Expand_LVL(STAT* stat) {
  constexpr int LENGTH_IMMEDIATE_BITS = 8;
  VALUE*& length = stat->oper->src1();
  require(!VALUE_Is_Ltconst(length), "Unexpected value kind.");
  require(!CONST_Is_Float(length), "Unexpected value type.");
  if (!CONST_Is_Int(length) || CONST_Is_Int(length, 0)) return;
  VALUE* immediate = CONST_Significant_Bits(length) <= LENGTH_IMMEDIATE_BITS
                         ? CONST_Convert(DTYPE_Make(BTYPE_SI, DTYPE_Width(length->dtype)), length)
                         : nullptr;
  // An unsigned byte past 127 would change its value in the signed type of its width.
  const bool keeps_value = immediate && CONST_Int_Value(immediate) == CONST_Int_Value(length);
  length = keeps_value ? immediate : IL3_Load_Integer_Constant(nullptr, length, stat);
}

void IL3_Expand_PVASSIGN(STAT* stat) {
  IL3_Rewriter r(stat);
  r.become(compute(OP_PVBOR, DTYPE_I32, CONST_Int(DTYPE_I32, 0), stat->oper->src1())
               .under(CONST_No_Mask(/*packed=*/r.half == HALF_PN)));
}

// The result fills its register, whatever its type says. A signed lower half is cut to its 32 bits before the OR, and
// so is an I32 that comes in a holder extended by its sign, whose upper bits would else fill the upper half with ones.
void IL3_Expand_PSE(STAT* stat) {
  IL3_Rewriter r(stat);
  const operand_type_code type = stat->oper->type();
  require(type == TC_F32 || type == TC_I32 || type == TC_SI32);
  VALUE* half = stat->oper->src1();
  if (VALUE_Is_Const(half)) {
    const uint64_t bits = CONST_Unsigned_Value(half) & LOW_HALF;
    IL3_Load_Integer_Constant(r.dest, si64(bits << 32 | bits), stat);
    return;
  }
  VALUE* other = r.let(shift(type == TC_F32 ? SHIFT_LSR : SHIFT_LSL, half, 32));
  if (type == TC_SI32 || (type == TC_I32 && half->dtype != DTYPE_I32))
    half = r.let(bit_and(half, u64(LOW_HALF)).giving(DTYPE_I64));
  r.become(bit_or(half, other));
}

void legalize(STAT* stat, slot_id slot, VALUE* (*rule)(VALUE*, STAT*)) {
  VALUE*& operand = stat->oper->slot<VALUE*>(slot);
  operand = rule(operand, stat);
}

void IL3_Expand_VSUM(STAT* stat) { expand_reduction(stat, OP_VFSUM); }

// And VMINIMUM; the choice of the first or the last of equal elements is kept.
void IL3_Expand_VMAXIMUM(STAT* stat) {
  expand_reduction(stat, stat->oper->is(OP_VMAXIMUM) ? OP_VFMAXIMUM : OP_VFMINIMUM);
}

// Only the second source may be an immediate.
void IL3_Expand_VMRG(STAT* stat) { legalize(stat, SLOT_src2, IL3_Legalize_Immediate_Operand); }

}  // namespace

// clang-format off
void IL3_Expand_Vector_Arith(STAT* stat) {
  switch (stat->oper->group()) {
    case OP_VADD: return expand_binary(stat, OP_VADD, OP_VFADD, /*commutative=*/true);
    case OP_VSUB: return expand_binary(stat, OP_VSUB, OP_VFSUB, /*commutative=*/false);
    case OP_VMUL: return expand_binary(stat, OP_VMUL, OP_VFMUL, /*commutative=*/true);
    case OP_VCMP: return expand_binary(stat, OP_VCMP, OP_VFCMP, /*commutative=*/false);
    case OP_VMAX: return expand_extreme(stat, OP_VMAX, OP_VFMAX);
    case OP_VMIN: return expand_extreme(stat, OP_VMIN, OP_VFMIN);
    case OP_PVADD: case OP_PVFADD: return expand_binary(stat, OP_PVADD, OP_PVFADD, /*commutative=*/true);
    case OP_PVSUB: case OP_PVFSUB: return expand_binary(stat, OP_PVSUB, OP_PVFSUB, /*commutative=*/false);
    case OP_PVCMP: case OP_PVFCMP: return expand_binary(stat, OP_PVCMP, OP_PVFCMP, /*commutative=*/false);
    case OP_PVMAX: case OP_PVFMAX: return expand_extreme(stat, OP_PVMAX, OP_PVFMAX);
    case OP_PVMIN: case OP_PVFMIN: return expand_extreme(stat, OP_PVMIN, OP_PVFMIN);

    case OP_VSUM: return IL3_Expand_VSUM(stat);
    case OP_VMAXIMUM: case OP_VMINIMUM: return IL3_Expand_VMAXIMUM(stat);

    case OP_VBAND: case OP_VBOR: case OP_VBXOR: case OP_VEQV:
    case OP_PVBAND: case OP_PVBOR: case OP_PVBXOR: case OP_PVEQV: case OP_PVFMUL:
      return IL3_Legalize_Vector_Operands(stat, /*commutative=*/true);
    case OP_VFDIV: case OP_VRAND: case OP_VROR: case OP_VRXOR:
    case OP_VFIA: case OP_VFIS: case OP_VFIM: case OP_VFIAM: case OP_VFISM: case OP_VFIMA: case OP_VFIMS:
    case OP_PVLSHIFT:
      return IL3_Legalize_Vector_Operands(stat, /*commutative=*/false);
    case OP_VFMADD: case OP_VFMSUB: case OP_VFNMADD: case OP_VFNMSUB:
    case OP_PVFMADD: case OP_PVFMSUB: case OP_PVFNMADD: case OP_PVFNMSUB:
      return IL3_Order_Triadic_Operands(stat);

    case OP_VBRD: case OP_PVBRD: return legalize(stat, SLOT_src1, IL3_Legalize_Immediate_Operand);
    case OP_VMRG: case OP_PVMRG: return IL3_Expand_VMRG(stat);
    case OP_VSLD: case OP_VSRD: case OP_VSHUFFLE: return legalize(stat, SLOT_src3, IL3_Legalize_Immediate_Operand);
    case OP_LVS: case OP_VMV: return legalize(stat, SLOT_element, IL3_Legalize_Shift_Count);
    case OP_LSV:
      legalize(stat, SLOT_element, IL3_Legalize_Shift_Count);
      return legalize(stat, SLOT_src1, IL3_Legalize_Mask_Immediate_Operand);
    case OP_VSFA:
      if (!VALUE_Is_Temp(stat->oper->src3())) legalize(stat, SLOT_src3, IL3_Legalize_Mask_Immediate_Operand);
      return IL3_Legalize_Vector_Operands(stat, /*commutative=*/false);

    case OP_VDIV: return IL3_Expand_VDIV(stat);
    case OP_PVDIV: return IL3_Expand_PVDIV(stat);
    case OP_VLSHIFT: return IL3_Expand_VLSHIFT(stat);
    case OP_VCNV: return IL3_Expand_VCNV(stat);
    case OP_VFABS: return IL3_Expand_VFABS(stat);
    case OP_LVL: return IL3_Expand_LVL(stat);
    case OP_PVASSIGN: return IL3_Expand_PVASSIGN(stat);
    case OP_PSE: return IL3_Expand_PSE(stat);
    default: return;
  }
}
// clang-format on
