/*
 * Works on raw 64-bit patterns, with `is_signed` choosing whether the same bits are read as two's
 * complement or unsigned. Operations that can overflow go through one helper around LLVM's APInt,
 * while division and remainder turn a zero divisor away first. Shift counts are clamped to the
 * width, which APInt requires.
 */
#include "kit/integers.h"

#include <llvm/ADT/APSInt.h>

namespace kit {
namespace {

using llvm::APInt;

constexpr unsigned kWidth = 64;

using Operation = APInt (APInt::*)(const APInt&, bool& overflow) const;

IntegerResult apply(Operation operation, uint64_t a, uint64_t b) {
  IntegerResult result;
  result.value = (APInt(kWidth, a).*operation)(APInt(kWidth, b), result.overflow).getZExtValue();
  return result;
}

constexpr IntegerResult kDivisionByZero = {0, false, true};

}  // namespace

uint64_t low_bits_mask(unsigned count) { return llvm::maskTrailingOnes<uint64_t>(std::min(count, kWidth)); }

IntegerResult integer_add(uint64_t a, uint64_t b, bool is_signed) {
  return apply(is_signed ? &APInt::sadd_ov : &APInt::uadd_ov, a, b);
}

IntegerResult integer_subtract(uint64_t a, uint64_t b, bool is_signed) {
  return apply(is_signed ? &APInt::ssub_ov : &APInt::usub_ov, a, b);
}

IntegerResult integer_multiply(uint64_t a, uint64_t b, bool is_signed) {
  return apply(is_signed ? &APInt::smul_ov : &APInt::umul_ov, a, b);
}

// Signed division overflows only for the smallest value divided by -1, where the quotient wraps
// back to the smallest value.
IntegerResult integer_divide(uint64_t a, uint64_t b, bool is_signed) {
  if (b == 0) return kDivisionByZero;
  return is_signed ? apply(&APInt::sdiv_ov, a, b) : IntegerResult{a / b};
}

IntegerResult integer_remainder(uint64_t a, uint64_t b, bool is_signed) {
  if (b == 0) return kDivisionByZero;
  return {is_signed ? APInt(kWidth, a).srem(APInt(kWidth, b)).getZExtValue() : a % b};
}

IntegerResult integer_negate(uint64_t a) { return integer_subtract(0, a, true); }

IntegerResult integer_shift_left(uint64_t a, unsigned count) {
  const APInt value(kWidth, a);
  // Shifting 1 by 63 loses nothing, but 64 exceeds its 63 leading zeros and overflows. Zero is
  // tested apart, since a count above 64 would exceed even its 64.
  return {value.shl(std::min(count, kWidth)).getZExtValue(), a != 0 && count > value.countLeadingZeros()};
}

uint64_t integer_shift_right(uint64_t a, unsigned count, bool is_signed) {
  return (llvm::APSInt(APInt(kWidth, a), !is_signed) >> std::min(count, kWidth)).getZExtValue();
}

int integer_compare(uint64_t a, bool a_is_signed, uint64_t b, bool b_is_signed) {
  const bool a_negative = a_is_signed && int64_t(a) < 0, b_negative = b_is_signed && int64_t(b) < 0;
  // With equal signs the unsigned order of the bits is also the mathematical one.
  if (a_negative != b_negative) return a_negative ? -1 : 1;
  return (a > b) - (a < b);
}

}  // namespace kit
