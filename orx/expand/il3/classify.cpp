// Classifies floating values by their bits: all of the exponent's bits set is an infinity or a NaN, and which of the
// two the fraction tells. A 64-bit register holds an F32 in its upper half, an F64 whole, and an F128 as two words, the
// upper one first, whose lower 64 bits of fraction only matter as zero or not.

#include "il1/temps.h"
#include "il3/expand.h"
#include "il3/inline.h"
#include "util/fatal.h"

using namespace formula;

namespace {

// The exponent's bits where the register holds them are infinity's bit pattern.
VALUE* exponent_mask(DTYPE dtype) {
  VALUE* infinity = CONST_Infinity(dtype);
  return dtype == DTYPE_F128 ? CONST_Get_High_Qword(infinity) : CONST_Float_Bits(infinity);
}

// The bits of sign and exponent, which a left shift takes away to leave the fraction.
int sign_and_exponent_bits(DTYPE dtype) { return dtype == DTYPE_F32 ? 9 : dtype == DTYPE_F64 ? 12 : 16; }

// The type of the classified value, told by the first argument's width and the number of arguments.
DTYPE classified_dtype(const OPER* call, bool vector) {
  const Span<VALUE*> words = call->arguments();
  const int width = DTYPE_Width(words.front()->dtype);
  require((width == 32 && words.size() == 1) || (width == 64 && (words.size() == 1 || (!vector && words.size() == 2))));
  return width == 32 ? DTYPE_F32 : words.size() == 2 ? DTYPE_F128 : DTYPE_F64;
}

struct scalar_class {
  IL3_Rewriter r;
  VALUE* x;      // the value, or the upper word of an F128
  VALUE* lower;  // the lower word of an F128, else null
  DTYPE dtype;
  VALUE* result;

  explicit scalar_class(STAT* call)
      : r(call),
        x(call->oper->arguments().front()),
        lower(call->oper->arguments().size() == 2 ? call->oper->arguments().back() : nullptr),
        dtype(classified_dtype(call->oper, /*vector=*/false)),
        result(r.dest ? r.dest : IL_New_Temp(DTYPE_SI32)) {
    r.dest = result;
  }

  VALUE* magnitude() { return r.let(bit_and(x, u64(~SIGN_BIT)).giving(DTYPE_I64)); }
  VALUE* differs(VALUE* a, VALUE* b) { return r.let(bit_xor(a, b).giving(DTYPE_SI64)); }
  VALUE* mask_in_temp() { return r.let(copy(exponent_mask(dtype))); }
  void assign(VALUE* to, int32_t n) { r.set(to, copy(si32(n)).giving(to->dtype)); }

  // `to` takes n when `tested` stands so to zero; the last of the moves becomes the call.
  void move_when(VALUE* to, VALUE* tested, comparison_code code, int32_t n, bool last) {
    const Formula move = move_if(tested, code, si32(n)).giving(to->dtype);
    if (last) return r.become(move);
    r.set(to, move);
  }
  // An F128 with a lower word that is not zero is no infinity.
  void no_infinity_unless_lower_is_zero(VALUE* differs_from_infinity) {
    move_when(result, differs_from_infinity, CMP_NE, 0, !lower);
    if (lower) move_when(result, lower, CMP_NE, 0, true);
  }
};

void inline_isinf(STAT* stat) {
  scalar_class c(stat);
  VALUE* a = c.magnitude();
  c.assign(c.result, 1);
  c.no_infinity_unless_lower_is_zero(c.differs(a, exponent_mask(c.dtype)));
}

void inline_isfinite(STAT* stat) {
  scalar_class c(stat);
  VALUE* m = c.mask_in_temp();
  VALUE* a = c.r.let(bit_and(c.x, m).giving(DTYPE_I64));
  VALUE* order = c.r.let(compare(TC_I64, a, m));
  c.assign(c.result, 1);
  c.move_when(c.result, order, CMP_EQ, 0, true);
}

// All of the exponent's bits, and some of the fraction's.
void inline_isnan(STAT* stat) {
  scalar_class c(stat);
  VALUE* m = c.mask_in_temp();
  VALUE* a = c.r.let(bit_and(c.x, m).giving(DTYPE_I64));
  VALUE* b = c.differs(a, m);
  VALUE* exponent_full = IL_New_Temp(DTYPE_SI32);
  c.assign(exponent_full, 1);
  c.move_when(exponent_full, b, CMP_NE, 0, false);
  VALUE* fraction = c.r.let(shift(SHIFT_LSL, c.x, sign_and_exponent_bits(c.dtype)).giving(DTYPE_SI64));
  VALUE* fraction_set = IL_New_Temp(DTYPE_SI32);
  c.assign(fraction_set, 0);
  c.move_when(fraction_set, fraction, CMP_NE, 1, false);
  if (c.lower) c.move_when(fraction_set, c.lower, CMP_NE, 1, false);
  c.r.become(bit_and(exponent_full, fraction_set));
}

// -1 for the negative infinity, 1 for the positive one, else 0.
void inline_isinf_sign(STAT* stat) {
  scalar_class c(stat);
  VALUE* a = c.magnitude();
  c.assign(c.result, -1);
  VALUE* sign = c.differs(c.x, a);
  c.move_when(c.result, sign, CMP_EQ, 1, false);
  c.no_infinity_unless_lower_is_zero(c.differs(a, exponent_mask(c.dtype)));
}

// Every operation takes the call's mask and length, but for the lanes that a classification picks.
struct vector_class {
  IL3_Rewriter r;
  VALUE* x;
  DTYPE dtype;

  explicit vector_class(STAT* call)
      : r(call), x(call->oper->arguments().front()), dtype(classified_dtype(call->oper, /*vector=*/true)) {
    if (!r.dest) r.dest = IL_New_Vector_Temp(DTYPE_SI32);
  }

  VALUE* mask_in_temp() { return r.let(copy(exponent_mask(dtype))); }
  VALUE* vector(const Formula& f, DTYPE type) { return r.let(f.giving(type)); }
  VALUE* lanes_where(VALUE* v, comparison_code code) {
    return r.let(compute(operation_word(OP_VFM).with_comparison(code), DTYPE_SI64, v));
  }
  static Formula broadcast(int32_t n) { return compute(OP_VBRD, DTYPE_SI32, si32(n)); }
  Formula on_result(operation_group group, VALUE* a) { return compute(group, DTYPE_I64, a, r.dest); }

  // The lanes whose exponent is not all ones, told by comparing or by an exclusive or.
  VALUE* exponent_not_full(operation_group group) {
    VALUE* m = mask_in_temp();
    VALUE* p = vector(compute(OP_VBAND, DTYPE_I64, m, x), DTYPE_I64);
    return lanes_where(vector(compute(group, DTYPE_I64, m, p), DTYPE_SI64), CMP_NE);
  }
  VALUE* magnitude() { return vector(compute(OP_VBAND, DTYPE_I64, u64(~SIGN_BIT), x), DTYPE_I64); }
  // The lanes whose magnitude is not that of infinity.
  VALUE* not_infinite(VALUE* magnitude, DTYPE difference) {
    VALUE* m = mask_in_temp();
    return lanes_where(vector(compute(OP_VBXOR, DTYPE_I64, m, magnitude), difference), CMP_NE);
  }
};

void inline_vec_isfinite(STAT* stat) {
  vector_class c(stat);
  VALUE* finite = c.exponent_not_full(OP_VCMP);
  c.r.set(c.r.dest, c.on_result(OP_VBAND, si32(0)));
  c.r.become(c.on_result(OP_VBOR, si32(1)).under(finite));
}

void inline_vec_isinf(STAT* stat) {
  vector_class c(stat);
  VALUE* finite_or_nan = c.not_infinite(c.magnitude(), DTYPE_SI64);
  c.r.set(c.r.dest, vector_class::broadcast(1));
  c.r.become(c.on_result(OP_VBXOR, si32(1)).under(finite_or_nan));
}

void inline_vec_isinf_sign(STAT* stat) {
  vector_class c(stat);
  VALUE* p = c.magnitude();
  VALUE* sign = c.vector(compute(OP_VBXOR, DTYPE_I64, c.x, p), DTYPE_SI64);
  VALUE* positive = c.lanes_where(sign, CMP_EQ);
  c.r.set(c.r.dest, vector_class::broadcast(-1));
  c.r.set(c.r.dest, vector_class::broadcast(1).under(positive));
  VALUE* finite_or_nan = c.not_infinite(p, DTYPE_I64);
  c.r.become(compute(OP_VBXOR, DTYPE_I64, c.r.dest, c.r.dest).under(finite_or_nan));
}

void inline_vec_isnan(STAT* stat) {
  vector_class c(stat);
  VALUE* exponent_not_full = c.exponent_not_full(OP_VBXOR);
  c.r.set(c.r.dest, vector_class::broadcast(1));
  c.r.set(c.r.dest, c.on_result(OP_VBXOR, si32(1)).under(exponent_not_full));
  const operation_word left = operation_word(OP_VLSHIFT).with_shift(SHIFT_LSL);
  VALUE* fraction = c.r.let(compute(left, DTYPE_I64, c.x, si32(sign_and_exponent_bits(c.dtype))));
  VALUE* fraction_zero = c.lanes_where(fraction, CMP_EQ);
  c.r.become(c.on_result(OP_VBAND, si32(0)).under(fraction_zero));
}

}  // namespace

void IL3_Inline_Classification(STAT* stat, builtin_kind builtin) {
  switch (builtin) {
    case BFK_isfinite: return inline_isfinite(stat);
    case BFK_isinf:
    case BFK_isinff:
    case BFK_isinfl: return inline_isinf(stat);
    case BFK_target_isinf_sign: return inline_isinf_sign(stat);
    case BFK_isnan:
    case BFK_isnanf:
    case BFK_isnanl: return inline_isnan(stat);
    case BFK_vec_isfinite: return inline_vec_isfinite(stat);
    case BFK_vec_isinf: return inline_vec_isinf(stat);
    case BFK_vec_isinf_sign: return inline_vec_isinf_sign(stat);
    case BFK_vec_isnan: return inline_vec_isnan(stat);
    default: return;
  }
}
