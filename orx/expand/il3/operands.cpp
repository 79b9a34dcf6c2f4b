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

VALUE* deliver(Rewriter& r, VALUE* dest, const Formula& formula) {
  if (!dest) return r.let(formula);
  r.dest = dest;
  r.become(formula);
  return dest;
}

// Each loader below puts `constant` into `dest`, or into a new temp of `dtype` when there is none.

VALUE* load_small(VALUE* dest, VALUE* constant, DTYPE dtype, STAT* stat) {
  Rewriter r(stat);
  return deliver(r, dest, bit_or(si64(CONST_Int_Value(constant)), si64(0)).giving(dtype));
}

// LI extends its immediate by the sign, which an unsigned word with its top bit set must lose again.
VALUE* load_word(VALUE* dest, VALUE* constant, DTYPE dtype, STAT* stat) {
  constexpr int WORD_SIGN_BIT = 32;
  Rewriter r(stat);
  const int64_t n = CONST_Int_Value(constant);
  if (n == 0) return deliver(r, dest, bit_or(si64(0), si64(0)).giving(dtype));
  if (DTYPE_Is_Unsigned(constant->dtype) && CONST_Test_Bit(constant, WORD_SIGN_BIT))
    return deliver(r, dest, bit_and(r.let(load_immediate(si64(0), n)), u64(LOW_HALF)).giving(dtype));
  return deliver(r, dest, load_immediate(si64(0), n).giving(dtype));
}

// The lower half is loaded sign-extended and the upper half added above it. A negative lower half has taken one from
// the upper half by its extension: P2OPT_generate_saving_constants gives it back in the upper immediate, which then
// wraps from the highest word to the lowest just as the sum does; without it the extension is masked off.
VALUE* load_long(VALUE* dest, VALUE* constant, DTYPE dtype, STAT* stat) {
  Rewriter r(stat);
  VALUE* bits = CONST_Is_Float(constant) ? CONST_Float_Bits(constant) : constant;
  const int32_t high = CONST_Int_Value(CONST_Get_High_Half(bits)), low = CONST_Int_Value(CONST_Get_Low_Half(bits));
  const bool low_is_negative = low < 0;
  const auto done = [&](const Formula& formula) { return deliver(r, dest, formula.giving(dtype)); };

  if (high == -1 && low_is_negative) return done(load_immediate(si64(0), low));
  if (high != 0) {
    VALUE* base = u64(0);
    if (low != 0) {
      base = r.let(load_immediate(si64(0), low));
      if (!P2OPT_generate_saving_constants) base = r.let(bit_and(base, u64(LOW_HALF)).giving(DTYPE_SI64));
    }
    const uint32_t given_back = P2OPT_generate_saving_constants && low_is_negative;
    return done(load_immediate(base, int32_t(uint32_t(high) + given_back), /*upper=*/true));
  }
  if (low == 0) return done(bit_or(si64(0), si64(0)));
  if (low_is_negative) return done(bit_and(r.let(load_immediate(si64(0), low)), u64(LOW_HALF)));
  return done(load_immediate(si64(0), low));
}

// The shortest sequence for the bits that the constant needs; a signed constant counts its sign bit.
VALUE* load_integer(VALUE* dest, VALUE* constant, DTYPE dtype, STAT* stat) {
  constexpr int SMALL_BITS = 7, WORD_BITS = 32;
  const int bits = CONST_Significant_Bits(constant);
  switch (DTYPE_Btype(constant->dtype)) {
    case BTYPE_P:
    case BTYPE_SI:
      if (bits <= SMALL_BITS) return load_small(dest, constant, dtype, stat);
      return (bits <= WORD_BITS ? load_word : load_long)(dest, constant, dtype, stat);
    case BTYPE_I:
      if (bits <= SMALL_BITS - 1) return load_small(dest, constant, dtype, stat);
      return (bits <= WORD_BITS - 1 ? load_word : load_long)(dest, constant, dtype, stat);
    case BTYPE_F: return load_long(dest, constant, dtype, stat);
    default: internal_error(nullptr);
  }
}

VALUE* load_constant(VALUE* constant, STAT* stat) {
  return (CONST_Is_Float(constant) ? IL3_Load_Float_Constant : IL3_Load_Integer_Constant)(nullptr, constant, stat);
}

// Automatic storage lies below the frame pointer; arguments lie above it, or above a pointer of their own. The size
// subtracted is recorded, so that the code generator counts automatic offsets the same way.
VALUE* frame_offset(LTCONST* ltconst) {
  VAR* var = ltconst->var;
  const PACK* pack = var->pack;
  ltconst->value_resolved = var->frame_offset_used = true;
  routine_frame.il3_size = CONST_Int_Value(il3_frame_size);
  VALUE* offset = si64(var->offset + pack->offset);
  ltconst->value = CONST_Int_Value(offset);
  return pack->local_parg_copy || pack->parg_block ? offset : CONST_Subtract(offset, il3_frame_size);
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
  return load_integer(dest, constant, constant->dtype, stat);
}
VALUE* IL3_Load_Small_Constant(VALUE* dest, VALUE* constant, STAT* stat) {
  return load_small(dest, constant, constant->dtype, stat);
}
VALUE* IL3_Load_Word_Constant(VALUE* dest, VALUE* constant, STAT* stat) {
  return load_word(dest, constant, constant->dtype, stat);
}
VALUE* IL3_Load_Long_Constant(VALUE* dest, VALUE* constant, STAT* stat) {
  return load_long(dest, constant, constant->dtype, stat);
}

// A register holds a F32 in its upper half, and a F128 in two registers: a destination does not suit that one.
VALUE* IL3_Load_Float_Constant(VALUE* dest, VALUE* constant, STAT* stat) {
  const int width = DTYPE_Width(constant->dtype);
  if (width == 32 || width == 64) return load_integer(dest, CONST_Float_Bits(constant), constant->dtype, stat);
  if (width != 128) return nullptr;
  IL3_Rewriter r(stat);
  const auto quad_word = [&](VALUE* bits) { return r.let(copy(bits)); };
  VALUE* high = quad_word(CONST_Get_High_Qword(constant));
  return r.let(combine(high, quad_word(CONST_Get_Low_Qword(constant))));
}

VALUE* IL3_Resolve_Ltconst(VALUE* value, STAT* stat) {
  LTCONST* ltconst = VALUE_As_Ltconst(value);
  if (!ltconst) return value;
  switch (ltconst->lttype) {
    case LTCONST_RDECL: return IL3_Rewriter(stat).let(compute(OP_ASSIGN, DTYPE_P64, value));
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
  return IL3_Load_Long_Constant(nullptr, value, stat);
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
  // A load-time constant takes its place before it is resolved.
  VALUE *a = op->src1(), *b = op->src2();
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
  const bool a_fits = CONST_Is_Int(a, 0) || (is_small_immediate(a) && !DTYPE_Is_Pointer(a->dtype));
  if (is_small_immediate(b) && (!a_fits || (CONST_Is_Int(a, 0) && !CONST_Is_Int(b, 0)))) {
    std::swap(a, b);
    op->set_comparison(OPER_Comp_Swap(op->comparison()));
  }
  op->src1() = IL3_Legalize_Immediate_Operand(a, stat);
  op->src2() = IL3_Legalize_Compare_Operand(b, stat);
}
