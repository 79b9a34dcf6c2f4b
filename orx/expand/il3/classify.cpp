// Classifies floating values by their bits. Taken as an integer, the magnitude of a finite value is below that of
// infinity, and that of a NaN above it.

#include "il3/expand.h"
#include "il3/inline.h"
#include "util/fatal.h"

using namespace formula;

namespace {

// The answer is 1, or if `is_signed` the sign of the value, when its magnitude stands so to that of infinity; else 0.
struct float_class {
  comparison_code relation;
  bool is_signed = false;
};

constexpr float_class FINITE{CMP_LT}, INFINITE{CMP_EQ}, SIGNED_INFINITE{CMP_EQ, true}, NOT_A_NUMBER{CMP_GT};

VALUE* infinity_word(DTYPE dtype) {
  VALUE* infinity = CONST_Infinity(dtype);
  return dtype == DTYPE_F128 ? CONST_Get_High_Qword(infinity) : CONST_Float_Bits(infinity);
}

DTYPE tested_dtype(const VALUE* x) {
  const int width = DTYPE_Width(x->dtype);
  require(width == 32 || width == 64);
  return DTYPE_Make(BTYPE_F, width);
}

// The lower half beside an F32 may hold anything.
VALUE* magnitude_mask(DTYPE dtype) { return u64(dtype == DTYPE_F32 ? ~SIGN_BIT & ~LOW_HALF : ~SIGN_BIT); }

// An F128 arrives as its two words. Of the lower one it only matters whether it is zero.
void classify_scalar(STAT* stat, float_class wanted) {
  IL3_Rewriter r(stat);
  const Span<VALUE*> words = stat->oper->arguments();
  require(words.size() == 1 || (words.size() == 2 && DTYPE_Width(words.front()->dtype) == 64));
  VALUE* const upper = words.front();  // the sign, the exponent and the top of the fraction
  const DTYPE dtype = words.size() == 2 ? DTYPE_F128 : tested_dtype(upper);

  VALUE* magnitude = r.let(bit_and(upper, magnitude_mask(dtype)).giving(DTYPE_I64));
  if (dtype == DTYPE_F128) r.set(magnitude, move_if(words.back(), CMP_NE, r.let(bit_or(magnitude, u64(1)))));
  VALUE* order = r.let(compare(TC_I64, magnitude, infinity_word(dtype)));

  VALUE* found = si32(1);
  if (wanted.is_signed) found = r.let(bit_or(r.let(shift(SHIFT_ASHR, upper, 63)), found).giving(DTYPE_SI32));
  VALUE* answer = r.let(copy(si32(0)));
  r.set(answer, move_if(order, wanted.relation, found));
  r.become(copy(answer));
}

Formula lanes_where(VALUE* vector, comparison_code code) {
  return compute(operation_word(OP_VFM).with_comparison(code), DTYPE_SI64, vector);
}

// In 64 bits, so that the elements are sign-extended.
Formula broadcast(int n) { return compute(OP_VBRD, DTYPE_SI64, si64(n)); }

void classify_vector(STAT* stat, float_class wanted) {
  IL3_Rewriter r(stat);
  VALUE* x = stat->oper->arguments()[0];
  const DTYPE dtype = tested_dtype(x);
  VALUE* magnitude = r.let(compute(OP_VBAND, DTYPE_I64, magnitude_mask(dtype), x));
  VALUE* order = r.let(compute(OP_VCMP, DTYPE_I64, r.in_temp(infinity_word(dtype)), magnitude).giving(DTYPE_SI64));
  VALUE* found = r.let(lanes_where(order, OPER_Comp_Swap(wanted.relation)));
  VALUE* negative = wanted.is_signed ? r.let(lanes_where(x, CMP_LT).under(found)) : nullptr;

  if (!r.dest) return r.become(broadcast(0));
  r.set(r.dest, broadcast(0));
  if (negative) r.set(r.dest, broadcast(1).under(found));
  r.become(negative ? broadcast(-1).under(negative) : broadcast(1).under(found));
}

}  // namespace

void IL3_Inline_Classification(STAT* stat, builtin_kind builtin) {
  switch (builtin) {
    case BFK_isfinite: return classify_scalar(stat, FINITE);
    case BFK_isinf:
    case BFK_isinff:
    case BFK_isinfl: return classify_scalar(stat, INFINITE);
    case BFK_target_isinf_sign: return classify_scalar(stat, SIGNED_INFINITE);
    case BFK_isnan:
    case BFK_isnanf:
    case BFK_isnanl: return classify_scalar(stat, NOT_A_NUMBER);
    case BFK_vec_isfinite: return classify_vector(stat, FINITE);
    case BFK_vec_isinf: return classify_vector(stat, INFINITE);
    case BFK_vec_isinf_sign: return classify_vector(stat, SIGNED_INFINITE);
    case BFK_vec_isnan: return classify_vector(stat, NOT_A_NUMBER);
    default: return;
  }
}
