// Builds every vector conversion from the machine's: between the floating types, SI32 with either of them, and SI64
// with F64.

#include "il2/vector.h"
#include "option/settings.h"
#include "util/fatal.h"

using namespace formula;

namespace {

constexpr const char* ILLEGAL_TYPE = "Illegal ARITH op field";

bool is_short_float(operand_type_code type) { return type == TC_F32 || type == TC_F64; }

VALUE* vector_source(VectorRewriter& r, OPER* op) { return op->src1() = r.in_vector(op->src1()); }

Formula shifted_right(VALUE* n, int count) {
  return compute(operation_word(OP_VLSHIFT).with_shift(DTYPE_Is_Unsigned(n->dtype) ? SHIFT_LSR : SHIFT_ASHR),
                 DTYPE_SI64, n, si32(count));
}

Formula signed_to_double(VALUE* n) {
  return {operation_word(OP_VILFLOAT, TC_SI64).with_result_type(TC_F64), DTYPE_F64, {n}};
}

// Both halves are exact, so only their sum rounds.
Formula unsigned_to_double(Rewriter& r, VALUE* n) {
  VALUE* high = r.let(signed_to_double(r.let(shifted_right(n, 32))));
  VALUE* low = r.let(signed_to_double(r.let(compute(OP_VBAND, DTYPE_SI64, u64(LOW_HALF), n))));
  return compute(OP_VADD, DTYPE_F64, r.let(compute(OP_VMUL, DTYPE_F64, CONST_Float(DTYPE_F64, TWO_TO_THE_32), high)),
                 low);
}

// An integer that F64 holds exactly and that rounds to the same F32 as n: where n is too long, its last bits are
// gathered in the lowest one that fits.
VALUE* shortened_to_fit_double(VectorRewriter& r, VALUE* n) {
  constexpr int PRECISION = 53;
  constexpr int64_t LAST_BITS = (1 << (64 - PRECISION)) - 1;
  const DTYPE dtype = n->dtype;
  VALUE* carried =
      r.let(compute(OP_VADD, DTYPE_SI64, si64(LAST_BITS), r.let(compute(OP_VBAND, dtype, si64(LAST_BITS), n))));
  VALUE* shortened = r.let(compute(OP_VBAND, dtype, si64(~LAST_BITS), r.let(compute(OP_VBOR, dtype, carried, n))));

  // Above the bits that fit stands 0 or -1.
  VALUE* excess = r.let(compute(OP_VADD, DTYPE_I64, u64(1), r.let(shifted_right(n, PRECISION))));
  VALUE* too_long = r.let(Formula{{OP_VFMASK, TC_I64, CMP_GT}, DTYPE_I64, {excess, u64(1)}});
  return r.let(r.merge(too_long, shortened, n));
}

// What does not fit a signed integer is reduced by 2^63, which comes back as the highest bit.
void fix_double_to_unsigned(VectorRewriter& r, operation_word fix, VALUE* x) {
  VALUE* limit = CONST_Float(DTYPE_F64, TWO_TO_THE_63);
  VALUE* large = r.let(Formula{{OP_VFMASK, TC_F64, CMP_GE}, DTYPE_I64, {x, limit}});
  VALUE* reduced = r.let(r.merge(large, r.let(compute(OP_VADD, DTYPE_F64, CONST_Negate(limit), x)), x));
  r.set(r.dest, Formula{fix, DTYPE_SI64, {reduced}});
  r.become(compute(OP_VBXOR, DTYPE_I64, u64(SIGN_BIT), r.dest).under(large));
}

}  // namespace

void IL2_Expand_Vconv(STAT* stat) {
  VectorRewriter r(stat);
  OPER* op = stat->oper;
  const operand_type_code to = op->result_type(), from = op->type();
  if (to == from) return r.become_copy(op->src1());
  require(is_short_float(to) ? is_short_float(from) : TC_Is_Word_Integer(from), ILLEGAL_TYPE);
  vector_source(r, op);
  STAT_Change_Word(stat, op->with_group(is_short_float(to) ? OP_VFCNV : OP_VCNV));
}

void IL2_Expand_Vfix(STAT* stat) {
  VectorRewriter r(stat);
  OPER* op = stat->oper;
  const operand_type_code to = op->result_type(), from = op->type();
  require(TC_Is_Word_Integer(to), "Illegal CONV op field");
  require(is_short_float(from), ILLEGAL_TYPE);
  VALUE* x = vector_source(r, op);
  if (to == TC_SI32 || (to == TC_SI64 && from == TC_F64)) return;

  // The operation, not the operand, tells the type: one half of a packed pair lies in a whole lane.
  if (from == TC_F32) x = r.let(Formula{operation_word(OP_VFCNV, TC_F32).with_result_type(TC_F64), DTYPE_F64, {x}});
  const Formula fixed{op->with_type(TC_F64).with_result_type(TC_SI64), DTYPE_SI64, {x}};
  if (to == TC_I64) return fix_double_to_unsigned(r, fixed.word, x);
  r.become(to == TC_I32 ? conversion(OP_VCNV, DTYPE_I32, r.let(fixed)) : fixed);
}

void IL2_Expand_Vilfloat(STAT* stat) {
  VectorRewriter r(stat);
  OPER* op = stat->oper;
  const operand_type_code to = op->result_type(), from = op->type();
  require(is_short_float(to), "Illegal ILFLOAT op field");
  require(TC_Is_Word_Integer(from), ILLEGAL_TYPE);
  VALUE* n = vector_source(r, op);
  if (from == TC_SI32 || (from == TC_SI64 && to == TC_F64)) return;

  if (to == TC_F32 && from != TC_I32 && !GLOB_fast_math) n = shortened_to_fit_double(r, n);
  if (from == TC_I32) n = r.let(Formula{operation_word(OP_VCNV, TC_I32).with_result_type(TC_SI64), DTYPE_SI64, {n}});
  const Formula wide = from == TC_I64 ? unsigned_to_double(r, n) : signed_to_double(n);
  r.become(to == TC_F64 ? wide : conversion(OP_VFCNV, DTYPE_F32, r.let(wide)));
}

// The halves of a lane are not extended, so a change of signedness keeps the bits as they are.
void IL2_Expand_Pvconv(STAT* stat) {
  const OPER* op = stat->oper;
  const operand_type_code to = op->result_type(), from = op->type();
  if (to == from) return VectorRewriter(stat).become_copy(op->src1());
  if ((to == TC_SI32 && from == TC_I32) || (to == TC_I32 && from == TC_SI32)) {
    VectorRewriter r(stat);
    VALUE* x = r.in_vector(op->src1());
    if (to == TC_SI32) return r.become(compute(OP_PVBOR, r.dest->dtype, r.operand(CONST_Int(DTYPE_I32, 0)), x));
    return r.become(compute(OP_PVBAND, r.dest->dtype, r.operand(CONST_Int(DTYPE_I32, UINT32_MAX)), x));
  }
  STAT_Change_Word(stat, op->with_group(OP_VCONV));
  IL2_Expand_Vconv(stat);
}

void IL2_Expand_Pvfix(STAT* stat) {
  VectorRewriter r(stat);
  OPER* op = stat->oper;
  require(op->result_type() == TC_I32 || op->result_type() == TC_SI32, "Illegal CONV op field");
  require(op->type() == TC_F32, ILLEGAL_TYPE);
  vector_source(r, op);
  if (op->result_type() == TC_I32) IL2_Expand_By_Halves(stat, op->with_group(OP_VFIX));
}

void IL2_Expand_Pvilfloat(STAT* stat) {
  VectorRewriter r(stat);
  OPER* op = stat->oper;
  require(op->type() == TC_I32 || op->type() == TC_SI32, ILLEGAL_TYPE);
  vector_source(r, op);
  if (op->type() == TC_I32) IL2_Expand_By_Halves(stat, op->with_group(OP_VILFLOAT));
}
