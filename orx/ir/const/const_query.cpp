// Compares constants and tells their signs, widths and bit shapes.

#include <algorithm>
#include <string_view>

#include "const/const.h"
#include "const/ltconst.h"
#include "kit/integers.h"
#include "util/fatal.h"

namespace {

kit::FloatValue bits_of(const VALUE* constant) { return VALUE_As_Const(constant)->bits; }

// False for anything but a floating constant.
bool float_is(bool (*test)(kit::FloatKind, kit::FloatValue), const VALUE* value) {
  return CONST_Is_Float(value) && test(DTYPE_Float_Kind(value->dtype), bits_of(value));
}

// Brings floats of different widths to one format in which F32 and F64 values are exact, so the
// comparison sees no rounding.
kit::FloatValue as_quad(const VALUE* constant) {
  return kit::float_convert(kit::FloatKind::Quad, DTYPE_Float_Kind(constant->dtype), bits_of(constant)).value;
}

int sign_of(int64_t n) { return (n > 0) - (n < 0); }
// Zero is handled apart because the builtin is undefined for it.
int unsigned_width(uint64_t n) { return n == 0 ? 0 : 64 - __builtin_clzll(n); }
// The two's complement width with its sign bit: 5 needs 4 bits, -8 also 4 (its complement 7 takes
// 3), and 0 and -1 need 1.
int signed_width(int64_t n) { return unsigned_width(n < 0 ? ~n : n) + 1; }

constexpr int WIDTH_UNKNOWN = -1;

}  // namespace

// Each integer is read by its own signedness, so a negative SI64 is below every I64. An integer
// against a float, a NaN or a load time constant is unordered.
int CONST_Compare(const VALUE* a, const VALUE* b) {
  if (CONST_Is_Int(a) && CONST_Is_Int(b))
    return kit::integer_compare(bits_of(a).low, !DTYPE_Is_Unsigned(a->dtype), bits_of(b).low,
                                !DTYPE_Is_Unsigned(b->dtype));
  if (CONST_Is_Float(a) && CONST_Is_Float(b))
    return kit::float_compare(kit::FloatKind::Quad, as_quad(a), as_quad(b)).value_or(CONST_UNORDERED);
  return CONST_UNORDERED;
}

// Three answers: 1, 0 or CONST_UNDECIDED. A NaN gives the last, so callers must not use the result
// as a plain truth value.
int CONST_Equal(const VALUE* a, const VALUE* b) {
  const int order = CONST_Compare(a, b);
  return order == CONST_UNORDERED ? CONST_UNDECIDED : order == 0;
}

int CONST_Greater(const VALUE* a, const VALUE* b) {
  const int order = CONST_Compare(a, b);
  return order == CONST_UNORDERED ? CONST_UNDECIDED : order > 0;
}

// An unsigned constant is 0 or 1, even with its top bit set. Both floating zeros give 0, and NaN
// is unordered.
int CONST_Sign(const VALUE* value) {
  if (CONST_Is_Int(value))
    return DTYPE_Is_Unsigned(value->dtype) ? bits_of(value) != kit::FloatValue{} : sign_of(CONST_Int_Value(value));
  if (!CONST_Is_Float(value)) return CONST_UNORDERED;
  return kit::float_compare(DTYPE_Float_Kind(value->dtype), bits_of(value), {}).value_or(CONST_UNORDERED);
}

int CONST_Address_Offset_Sign(const VALUE* value) {
  const LTCONST* ltconst = VALUE_As_Ltconst(value);
  // An offset known only relative to the frame does not set value_resolved and so has no sign
  // here.
  if (!ltconst || !ltconst->value_resolved || !DTYPE_Is_Integer_Or_Pointer(value->dtype)) return CONST_UNORDERED;
  return sign_of(ltconst->value);
}

// Stricter than CONST_Equal for zeros, as +0.0 and -0.0 differ in bits, yet it holds for NaNs with
// equal bits. Distinct load time constant objects are never identical, even if they denote the
// same address.
bool VALUE_Identical(const VALUE* a, const VALUE* b) {
  if (a == b) return true;
  const const_value *x = VALUE_As_Const(a), *y = VALUE_As_Const(b);
  return x && y && x->dtype == y->dtype && x->bits == y->bits && x->imaginary_bits == y->imaginary_bits &&
         std::string_view(x->chars, x->length) == std::string_view(y->chars, y->length);
}

// -0.0 does not qualify, because its sign bit is set.
bool CONST_Is_All_Zero_Bits(const VALUE* value) {
  return (CONST_Is_Int(value) || CONST_Is_Float(value)) && bits_of(value) == kit::FloatValue{};
}

bool CONST_Is_NaN(const VALUE* value) { return float_is(kit::float_is_nan, value); }

bool CONST_Is_Negative_Zero(const VALUE* value) {
  return float_is(kit::float_is_zero, value) && float_is(kit::float_sign_bit, value);
}

int CONST_Infinity_Sign(const VALUE* value) { return float_is(kit::float_is_infinite, value) ? CONST_Sign(value) : 0; }

// Of every width: the absolute value of a 128-bit constant is folded as well.
bool CONST_Float_Sign_Bit(const VALUE* constant) {
  require(CONST_Is_Float(constant));
  return float_is(kit::float_sign_bit, constant);
}

// Bits count from 1, the lowest, so `n` must be at least 1.
bool CONST_Test_Bit(const VALUE* constant, int n) {
  return kit::integer_shift_right(CONST_Unsigned_Value(constant), n - 1, false) & 1;
}

// Non-constants give 0. A signed 5 needs 4 bits and an unsigned 255 needs 8; zero is reported as 2
// for signed types and pointers, and as 1 otherwise.
int CONST_Significant_Bits(const VALUE* value) {
  if (!VALUE_Is_Const(value)) return 0;
  require(DTYPE_Btype(value->dtype) <= BTYPE_F, "Unexpected constant kind.");
  const int64_t n = CONST_Int_Value(value);
  if (DTYPE_Is_Signed(value->dtype) || DTYPE_Is_Pointer(value->dtype)) return n == 0 ? 2 : signed_width(n);
  return std::max(unsigned_width(n), 1);
}

// WIDTH_UNKNOWN is negative and cannot be mistaken for a width, which is at least 1.
int CONST_Signed_Width(const VALUE* value) {
  if (DTYPE_Width(value->dtype) > 64 || VALUE_Is_Temp(value)) return WIDTH_UNKNOWN;
  if (VALUE_Is_Const(value)) return signed_width(CONST_Int_Value(value));

  const LTCONST* ltconst = VALUE_As_Ltconst(value);
  require(ltconst, "Unknown value type.");
  // At 64 bits only an exact value counts; the bounds below serve narrower types.
  if (DTYPE_Width(value->dtype) == 64) return ltconst->value_resolved ? signed_width(ltconst->value) : WIDTH_UNKNOWN;
  int64_t high, low;
  if (!LTCONST_Bound_High(ltconst, &high) || !LTCONST_Bound_Low(ltconst, &low)) return WIDTH_UNKNOWN;
  // The value may lie anywhere between the bounds, so the wider one decides: 0 to 1000 needs 11
  // bits.
  return std::max(signed_width(high), signed_width(low));
}

// Accepts a word that is one run of equal bits above a run of the opposite bits, or all equal.
// `count` is the length of the upper run and `bit` its value: 0xFF gives 56 and 0,
// 0xFFFF000000000000 gives 16 and 1. Zero gives count 0 with bit 1, and all ones count 0 with bit
// 0. On false the outputs stay unset.
bool CONST_Word_Mask_Form(uint64_t word, int* count, int* bit) {
  const bool low_bit = word & 1;
  const uint64_t low_run = low_bit ? word : ~word;
  // A run of ones from bit 0 shares no bit with its successor, as 0xFF and 0x100 show; any gap in
  // it leaves a common bit.
  if (low_run & (low_run + 1)) return false;
  *count = 64 - unsigned_width(low_run);
  *bit = !low_bit;
  return true;
}

bool CONST_Mask_Form(const VALUE* value, int* count, int* bit) {
  if (!(CONST_Is_Int(value) || CONST_Is_Float(value)) || value->dtype == DTYPE_F128) return false;
  return CONST_Word_Mask_Form(CONST_Unsigned_Value(value), count, bit);
}

bool CONST_Is_Mask_Immediate(const VALUE* value) {
  int count, bit;
  return CONST_Mask_Form(value, &count, &bit);
}
