#include "il3/operands.h"

#include "const/ltconst.h"
#include "il1/symbol.h"
#include "il1/temps.h"
#include "il3/expand.h"
#include "option/settings.h"
#include "symtab/frame.h"
#include "symtab/var.h"
#include "util/fatal.h"

using namespace formula;

namespace {

bool lies_within(const VALUE* value, int64_t lowest, int64_t highest) {
  if (!CONST_Is_Int(value)) return false;
  const int64_t n = CONST_Int_Value(value);
  return n >= (DTYPE_Is_Unsigned(value->dtype) ? 0 : lowest) && n <= highest;
}

bool is_small_immediate(const VALUE* value) { return lies_within(value, -64, 63); }

// base + the sign-extended immediate, or in the upper form base + (immediate << 32).
Formula load_immediate(VALUE* base, int64_t immediate, bool upper = false) {
  return compute(operation_word(OP_LI).with_upper(upper), DTYPE_SI64, base, si32(immediate));
}

Formula IL3_Load_Small_Constant(int64_t n) { return bit_or(si64(n), si64(0)); }
Formula IL3_Load_Word_Constant(int64_t n) { return load_immediate(si64(0), n); }

Formula IL3_Load_Long_Constant(Rewriter& r, int64_t n) {
  const int32_t low = n;
  int64_t high = n >> 32;
  if (n == low) return IL3_Load_Word_Constant(n);
  if (low == 0) return load_immediate(u64(0), high, /*upper=*/true);

  VALUE* base = r.let(IL3_Load_Word_Constant(low));
  if (high == 0) return bit_and(base, u64(LOW_HALF));
  // A negative lower half takes one from the upper, which can be given back instead of masking.
  if (P2OPT_generate_saving_constants)
    high += low < 0;
  else
    base = r.let(bit_and(base, u64(LOW_HALF)));
  return load_immediate(base, high, /*upper=*/true);
}

Formula register_image(Rewriter& r, const VALUE* constant) {
  const int64_t n = CONST_Int_Value(constant);
  return is_small_immediate(constant) ? IL3_Load_Small_Constant(n) : IL3_Load_Long_Constant(r, n);
}

VALUE* deliver(Rewriter& r, VALUE* dest, const Formula& formula) {
  if (!dest) return r.let(formula);
  r.dest = dest;
  r.become(formula);
  return dest;
}

VALUE* load_constant(VALUE* constant, STAT* stat) {
  return (CONST_Is_Float(constant) ? IL3_Load_Float_Constant : IL3_Load_Integer_Constant)(nullptr, constant, stat);
}

// Automatic storage lies below the frame pointer; arguments lie above it, or above a pointer of their own.
VALUE* frame_offset(LTCONST* ltconst) {
  VAR* var = ltconst->var;
  const PACK* pack = var->pack;
  ltconst->value = var->offset + pack->offset;
  ltconst->value_resolved = var->frame_offset_used = true;
  return si64(ltconst->value - (pack->local_parg_copy || pack->parg_block ? 0 : routine_frame.il3_size));
}

VALUE* load_address(LTCONST* address, STAT* stat) {
  TEMP* temp = IL_New_Temp(DTYPE_P64);
  Rewriter(stat).emit(OPER_New_Address(OP_LEA, temp, memory_address(Internal_Variable_Template(DTYPE_P64), address)));
  return temp;
}

VALUE* resolve_sum(const LTCONST* sum, STAT* stat) {
  VALUE* left = IL3_Resolve_Ltconst(sum->left, stat);
  VALUE* right = IL3_Resolve_Ltconst(sum->right, stat);
  const bool adds = sum->lttype == LTCONST_plus;
  if (VALUE* folded = (adds ? CONST_Add : CONST_Subtract)(left, right)) return CONST_Convert(sum->dtype, folded);
  return IL3_Rewriter(stat).let((adds ? add : sub)(left, right).in(sum->dtype));
}

template <class Predicate>
VALUE* keep_or_load(VALUE* value, STAT* stat, Predicate fits) {
  value = IL3_Resolve_Ltconst(value, stat);
  return VALUE_Is_Temp(value) || CONST_Is_Int(value, 0) || fits(value) ? value : load_constant(value, stat);
}

}  // namespace

VALUE* IL3_Load_Integer_Constant(VALUE* dest, VALUE* constant, STAT* stat) {
  require(CONST_Is_Int(constant));
  Rewriter r(stat);
  return deliver(r, dest, register_image(r, constant).giving(constant->dtype));
}

VALUE* IL3_Load_Float_Constant(VALUE* dest, VALUE* constant, STAT* stat) {
  Rewriter r(stat);
  if (constant->dtype != DTYPE_F128)
    return deliver(r, dest, register_image(r, CONST_Float_Bits(constant)).giving(constant->dtype));
  VALUE* high = load_constant(CONST_Get_High_Qword(constant), stat);
  return deliver(r, dest, combine(high, load_constant(CONST_Get_Low_Qword(constant), stat)));
}

VALUE* IL3_Resolve_Ltconst(VALUE* value, STAT* stat) {
  LTCONST* ltconst = VALUE_As_Ltconst(value);
  if (!ltconst) return value;
  switch (ltconst->lttype) {
    case LTCONST_RDECL: return load_address(ltconst, stat);
    case LTCONST_var:
      if (ltconst->var->pack->alloc == ALLOC_AUTO) return frame_offset(ltconst);
      if (ltconst->var->pack->alloc == ALLOC_TEMPLATE) return si64(ltconst->var->offset);
      return load_address(ltconst, stat);
    case LTCONST_plus:
    case LTCONST_minus: return resolve_sum(ltconst, stat);
    default: internal_error(nullptr);
  }
}

// A pointer constant is not written as a number.
VALUE* IL3_Legalize_Immediate_Operand(VALUE* value, STAT* stat) {
  value = keep_or_load(value, stat, is_small_immediate);
  return DTYPE_Is_Pointer(value->dtype) ? constant_in(DTYPE_SI64, value) : value;
}

// Any other integer is loaded whole, even one that would be a small immediate in the first place.
VALUE* IL3_Legalize_Mask_Immediate_Operand(VALUE* value, STAT* stat) {
  value = IL3_Resolve_Ltconst(value, stat);
  if (VALUE_Is_Temp(value) || CONST_Is_Int(value, 0)) return value;
  if (!CONST_Is_Int(value)) return load_constant(value, stat);
  if (CONST_Is_Mask_Immediate(value)) return value;
  Rewriter r(stat);
  return r.let(IL3_Load_Long_Constant(r, CONST_Int_Value(value)).giving(value->dtype));
}

VALUE* IL3_Legalize_Shift_Count(VALUE* value, STAT* stat) {
  require(!VALUE_Is_Ltconst(value), "Unexpected value kind.");
  value =
      keep_or_load(value, stat, [](VALUE* c) { return lies_within(c, 0, DTYPE_Is_Unsigned(c->dtype) ? 255 : 127); });
  return constant_in(DTYPE_Make(BTYPE_I, DTYPE_Width(value->dtype)), value);
}

VALUE* IL3_Legalize_Register_Operand(VALUE* value, STAT* stat) {
  require(!VALUE_Is_Ltconst(value) || DTYPE_Is_Integer_Or_Pointer(value->dtype), "Unexpected base type kind.");
  return keep_or_load(value, stat, [](VALUE*) { return false; });
}

VALUE* IL3_Legalize_Compare_Operand(VALUE* value, STAT* stat) {
  return keep_or_load(value, stat, [](VALUE* c) { return CONST_Is_All_Zero_Bits(c) && c->dtype != DTYPE_F128; });
}

void IL3_Legalize_Scalar_Operands(STAT* stat, bool commutative) {
  OPER* op = stat->oper;
  if (op->has(OPER_PROP_TYPED) && op->type() == TC_P64) op->set_type(TC_SI64);
  VALUE* a = IL3_Resolve_Ltconst(op->src1(), stat);
  VALUE* b = IL3_Resolve_Ltconst(op->src2(), stat);
  if (commutative && (CONST_Is_Mask_Immediate(a) || is_small_immediate(b))) std::swap(a, b);
  op->src1() = IL3_Legalize_Immediate_Operand(a, stat);
  op->src2() = IL3_Legalize_Mask_Immediate_Operand(b, stat);
}

// Only the first source may be a scalar, except in a division.
void IL3_Legalize_Vector_Operands(STAT* stat, bool commutative) {
  OPER* op = stat->oper;
  if (commutative && !VALUE_Is_Vector_Temp(op->src2())) std::swap(op->src1(), op->src2());
  const bool is_bitwise = op->is(OP_VBAND, OP_VBOR, OP_VBXOR, OP_VEQV, OP_PVBAND, OP_PVBOR, OP_PVBXOR, OP_PVEQV);
  op->src1() = (is_bitwise ? IL3_Legalize_Mask_Immediate_Operand : IL3_Legalize_Immediate_Operand)(op->src1(), stat);
  if (op->is(OP_VDIV, OP_VFDIV, OP_VSFA)) op->src2() = IL3_Legalize_Immediate_Operand(op->src2(), stat);
}

void IL3_Order_Triadic_Operands(STAT* stat) {
  OPER* op = stat->oper;
  VALUE *vector = op->src1(), *factor = op->src2(), *addend = op->src3();
  if (!VALUE_Is_Vector_Temp(vector)) std::swap(vector, factor);
  op->src1() = IL3_Legalize_Immediate_Operand(addend, stat);
  op->src2() = IL3_Legalize_Immediate_Operand(factor, stat);
  op->src3() = vector;
}

// The first operand may be any small immediate, the second only zero.
void IL3_Order_Branch_Operands(STAT* stat) {
  OPER* op = stat->oper;
  VALUE *a = op->src1(), *b = op->src2();
  if (is_small_immediate(b) && (!is_small_immediate(a) || (CONST_Is_Int(a, 0) && !CONST_Is_Int(b, 0)))) {
    std::swap(a, b);
    op->set_comparison(OPER_Comp_Swap(op->comparison()));
  }
  op->src1() = IL3_Legalize_Immediate_Operand(a, stat);
  op->src2() = IL3_Legalize_Compare_Operand(b, stat);
}
