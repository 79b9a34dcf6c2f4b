#include "const/dtype.h"

#include <algorithm>

#include "util/fatal.h"

namespace {

// In the usual arithmetic conversions the operand of higher rank decides.
int rank(DTYPE dtype) {
  switch (DTYPE_Btype(dtype)) {
    case BTYPE_P:
    case BTYPE_SI:
    case BTYPE_I: return 0;
    case BTYPE_F: return 1;
    case BTYPE_J: return 2;
    case BTYPE_C: return 3;
    default: internal_error(nullptr);
  }
}

// The signed type that also holds an unsigned one, or failing that the widest unsigned type.
DTYPE hold_mixed(int unsigned_width, int signed_width, int limit) {
  if (unsigned_width >= limit - 1) return DTYPE_Make(BTYPE_I, limit);
  return DTYPE_Make(BTYPE_SI, std::max(unsigned_width + 1, signed_width));
}

}  // namespace

bool DTYPE_Can_Hold(DTYPE a, DTYPE b) {
  const int a_width = DTYPE_Width(a), b_width = DTYPE_Width(b);
  if (b_width == 64 || b_width == 128) return true;
  if (DTYPE_Is_Unsigned(a) && DTYPE_Is_Signed(b)) return a_width < b_width;
  return DTYPE_Btype(a) == DTYPE_Btype(b) && a_width <= b_width;
}

DTYPE DTYPE_Common(DTYPE a, DTYPE b) {
  const int a_width = DTYPE_Width(a), b_width = DTYPE_Width(b);
  const int a_limit = a_width == 128 ? 128 : 64, b_limit = b_width == 128 ? 128 : 64;
  const bool a_is_full = a_width == a_limit, b_is_full = b_width == b_limit;
  if (a_is_full != b_is_full) return a_is_full ? a : b;

  if (DTYPE_Is_Unsigned(a) && DTYPE_Is_Signed(b)) return hold_mixed(a_width, b_width, a_limit);
  if (DTYPE_Is_Signed(a) && DTYPE_Is_Unsigned(b)) return hold_mixed(b_width, a_width, b_limit);

  const int width = std::max(a_width, b_width);
  for (BTYPE btype : {BTYPE_P, BTYPE_I, BTYPE_SI})
    if (DTYPE_Btype(a) == btype || DTYPE_Btype(b) == btype) return DTYPE_Make(btype, width);
  return DTYPE_Make(BTYPE_F, width);
}

DTYPE dtype_common(DTYPE a, DTYPE b) {
  if (rank(a) != rank(b)) {
    const DTYPE higher = rank(a) > rank(b) ? a : b, lower = rank(a) > rank(b) ? b : a;
    // A complex value meets a real one in the wider of their real types: complex float and long double make complex
    // long double, so that the real operand is not rounded to float.
    if (DTYPE_Is_Complex(higher) && DTYPE_Is_Float(lower) && DTYPE_Width(lower) > DTYPE_Width(DTYPE_Part(higher)))
      return DTYPE_Make(BTYPE_C, 2 * DTYPE_Width(lower));
    return higher;
  }

  DTYPE wider = DTYPE_Width(b) > DTYPE_Width(a) ? b : a;
  if (!DTYPE_Is_Integer_Or_Pointer(a)) return wider;

  if (DTYPE_Is_Pointer(a) || DTYPE_Is_Pointer(b))
    return DTYPE_Is_Unsigned(a) || DTYPE_Is_Unsigned(b) ? DTYPE_I64 : DTYPE_SI64;
  if (DTYPE_Width(a) == DTYPE_Width(b) && DTYPE_Is_Unsigned(b)) wider = b;
  return DTYPE_Width(wider) < 32 ? DTYPE_SI32 : wider;
}
