/*
 * Turns a decoded opcode into a plain function that works on the 64-bit images of up to three
 * registers. arithmetic_of fixes the strict choice as a template parameter, arithmetic_for maps
 * the opcode's types to host types, and one of conversion, floating_arithmetic or
 * integer_arithmetic gives the function. Those functions unpack their sources with from_register,
 * compute, and pack the result with to_register. They keep no state between calls, so strictness
 * is settled at the lookup. A null result means that no function here matches the opcode.
 */
#include "core/arithmetic.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace qx {
namespace {

__extension__ using Wide = unsigned __int128;

// The function that gives FORMULA of the sources a, b and c, all of type T. Their registers' bits are x, y and z.
#define COMPUTE(FORMULA)                                                                                \
  [](uint64_t x, uint64_t y, uint64_t z) {                                                              \
    [[maybe_unused]] const T a = from_register<T>(x), b = from_register<T>(y), c = from_register<T>(z); \
    return to_register(static_cast<T>(FORMULA));                                                        \
  }

// The same formula for a floating result, whose NaNs --strict marks with kStrictNanPayload.
#define FLOATING(FORMULA)                                                                               \
  [](uint64_t x, uint64_t y, uint64_t z) {                                                              \
    [[maybe_unused]] const T a = from_register<T>(x), b = from_register<T>(y), c = from_register<T>(z); \
    return settle<kStrict>(to_register(static_cast<T>(FORMULA)), sizeof(T));                            \
  }

// Under --strict a NaN that an operation gives keeps its sign and quiet bit and takes this payload; plainly it has
// the host's. Below the fraction of an F32 in its upper half, the bits are shifted up for one.
constexpr uint64_t kStrictNanPayload = 0x5a5a5;

template <bool kStrict>
uint64_t settle(uint64_t bits, size_t size) {
  if (!kStrict) return bits;
  const unsigned fraction = size == sizeof(float) ? 22 : 51;  // below the quiet bit
  const unsigned shift = size == sizeof(float) ? 32 : 0;
  const uint64_t exponent = (size == sizeof(float) ? uint64_t{0xff} << 23 : uint64_t{0x7ff} << 52) << shift;
  const uint64_t fraction_bits = ((uint64_t{1} << fraction) - 1) << shift;
  // An exponent of all ones with an empty fraction is an infinity and passes unchanged. The quiet
  // bit is tested as well, since a NaN may have no other fraction bit set.
  if ((bits & exponent) != exponent || !(bits & (fraction_bits | uint64_t{1} << fraction << shift))) return bits;
  // An F32 NaN 0x7fc00000, in the upper half, becomes 0x7fc5a5a5.
  return (bits & ~fraction_bits) | (kStrictNanPayload << shift & fraction_bits);
}

template <typename T>
uint64_t outcome(uint64_t x, uint64_t y, uint64_t) {
  return relate(from_register<T>(x), from_register<T>(y));
}

// Returns all 64 bits without narrowing to T, so "less" is negative as a 64-bit value even for a
// U32 compare.
template <typename T, bool kStrict>
uint64_t integer_compare(uint64_t x, uint64_t y, uint64_t) {
  const T a = from_register<T>(x), b = from_register<T>(y);
  return (int64_t{a > b} - int64_t{a < b}) * (kStrict ? kStrictMagnitude : 1);
}

template <typename T>
T quotient(T a, T b) {
  if (b == 0) throw DivisionByZero();
  // The lowest value divided by -1 overflows, which is undefined on the host, so the negation is
  // done unsigned and wraps: for S32, -2147483648 gives itself. Unsigned types are excluded
  // because their -1 is the largest value, an ordinary divisor.
  if (std::is_signed_v<T> && b == static_cast<T>(-1)) return 0 - static_cast<uint64_t>(a);
  return a / b;
}

// Bits 0 and 1 of the selector pick the result's lower half, bits 2 and 3 its upper half; higher
// bits are ignored. Selector 4 picks halves[1] for the upper and halves[0] for the lower, which
// swaps the halves of a.
uint64_t shuffle(uint64_t a, uint64_t b, uint64_t selector) {
  const uint64_t halves[] = {a >> 32, a & kLowerHalf, b >> 32, b & kLowerHalf};
  return halves[selector / 4 % 4] << 32 | halves[selector % 4];
}

uint64_t reverse_bits(uint64_t bits, unsigned width) {
  uint64_t reversed = 0;
  for (unsigned i = 0; i < width; ++i) reversed = reversed << 1 | (bits >> i & 1);
  return reversed;
}

// Where `bswp` in mode 1 zero-extends, --strict reverses the upper half in place as well.
uint64_t swapped_upper_half(uint64_t bits) { return uint64_t{__builtin_bswap32(bits >> 32)} << 32; }

// Sums and products work on the registers' bits, which wrap and give the same lower half.
template <typename T, bool kStrict>
Arithmetic integer_arithmetic(Operation operation) {
  constexpr unsigned kBits = 8 * sizeof(T);
  using Signed = std::make_signed_t<T>;
  using Unsigned = std::make_unsigned_t<T>;
  // COMPUTE casts each result to T before packing it, so an S32 result is sign-extended in the
  // register and a U32 result zero-extended.
  switch (operation) {
    case Operation::Copy: return COMPUTE(x);
    case Operation::Add: return COMPUTE(x + y);
    case Operation::Subtract: return COMPUTE(x - y);
    case Operation::Multiply: return COMPUTE(x * y);
    case Operation::Divide: return COMPUTE(quotient(a, b));
    case Operation::Compare: return integer_compare<T, kStrict>;
    case Operation::Relate: return outcome<T>;
    case Operation::Max: return COMPUTE(std::max(a, b));
    case Operation::Min: return COMPUTE(std::min(a, b));
    case Operation::And: return COMPUTE(x & y);
    case Operation::Or: return COMPUTE(x | y);
    case Operation::Xor: return COMPUTE(x ^ y);
    case Operation::Equivalent: return COMPUTE(~(x ^ y));
    case Operation::NotAnd: return COMPUTE(~x & y);
    case Operation::Not: return COMPUTE(~x);
    // A count of 33 on 32 bits shifts by 1 plainly and gives 0 under --strict. The remainder also
    // keeps the host's shift within its defined range.
    case Operation::ShiftLeft: return COMPUTE(y < kBits || !kStrict ? x << y % kBits : 0);
    // The cast drops the register's upper half, which would otherwise be shifted into a 32-bit
    // result.
    case Operation::ShiftRight: return COMPUTE(y < kBits || !kStrict ? Unsigned(x) >> y % kBits : 0);
    // Under --strict a count that is too large becomes kBits - 1, which leaves only copies of the
    // sign: 0 or -1.
    case Operation::ShiftRightSigned: return COMPUTE(Signed(x) >> (y < kBits || !kStrict ? y % kBits : kBits - 1));
    // x is the upper word here and the result is the upper word after the shift: z = 8 gives x <<
    // 8 | y >> 56.
    case Operation::DoubleShiftLeft: return COMPUTE((Wide{x} << 64 | y) << z % 128 >> 64);
    // Here y is the upper word and the lower word is kept: z = 8 gives x >> 8 | y << 56.
    case Operation::DoubleShiftRight: return COMPUTE((Wide{y} << 64 | x) >> z % 128);
    case Operation::ShiftAndAdd: return COMPUTE((y < kBits || !kStrict ? x << y % kBits : 0) + z);
    case Operation::Shuffle: return shuffle;
    // __builtin_clzll is undefined for zero, hence the test. Moving the value to the top makes the
    // count relative to T: 1 in 32 bits gives 31.
    case Operation::LeadingZeros: return COMPUTE(a ? __builtin_clzll(x << (64 - kBits)) : kBits);
    // Without the cast, a sign-extended -1 of type S32 would count 64 ones instead of 32.
    case Operation::CountOnes: return COMPUTE(__builtin_popcountll(Unsigned(x)));
    case Operation::ReverseBits: return COMPUTE(reverse_bits(x, kBits));
    case Operation::ReverseBytes:
      return COMPUTE(!y ? __builtin_bswap64(x) : __builtin_bswap32(x) | (kStrict ? swapped_upper_half(x) : 0));
    default: return nullptr;
  }
}

// The extended result decides the rounding unless it lies within its own error of a midpoint.
template <typename T>
T inverse_root(T x) {
  const long double root = 1 / std::sqrt(static_cast<long double>(x));
  constexpr long double kError = 4 * LDBL_EPSILON;
  // If both ends of the error interval round to the same T, that is the answer. A NaN never equals
  // itself, so it needs its own test to return here.
  if (std::isnan(root) || static_cast<T>(root * (1 - kError)) == static_cast<T>(root * (1 + kError))) return root;
  const Quad y = root;
  // One Newton step in the wider type refines the estimate before the only rounding to T.
  return static_cast<T>(y + y * (1 - x * y * y) / 2);
}

template <typename T, bool kStrict>
Arithmetic floating_arithmetic(Operation operation) {
  switch (operation) {
    // The bits are not read as a number, so a NaN keeps its payload even under --strict; an F32
    // copy clears the lower half.
    case Operation::Copy: return [](uint64_t x, uint64_t, uint64_t) { return sizeof(T) == 8 ? x : x & ~kLowerHalf; };
    case Operation::Add: return FLOATING(a + b);
    case Operation::Subtract: return FLOATING(a - b);
    case Operation::Multiply: return FLOATING(a * b);
    case Operation::Divide: return FLOATING(a / b);
    case Operation::Compare: return FLOATING(signed_outcome(relate(a, b), kStrict));
    case Operation::Relate: return outcome<T>;
    // A single NaN is passed over in favour of the other source. The choice between equal sources
    // shows only for zeros of opposite sign: +0 and -0 give -0 plainly and +0 under --strict.
    case Operation::Max: return FLOATING(a > b || std::isnan(b) || (kStrict && a == b) ? a : b);
    case Operation::Min: return FLOATING(a < b || std::isnan(b) || (kStrict && a == b) ? a : b);
    case Operation::SquareRoot: return FLOATING(std::sqrt(a));
    case Operation::Reciprocal: return FLOATING(1 / a);
    case Operation::InverseRoot: return FLOATING(inverse_root(a));
    case Operation::InverseRootOrZero: return FLOATING(a == 0 ? 0 : inverse_root(a));
    // The first source is the addend in the four fused forms. With a = 1, b = 2 and c = 3 they
    // give 7, 5, -7 and -5 in this order.
    case Operation::FusedAdd: return FLOATING(std::fma(b, c, a));
    case Operation::FusedSubtract: return FLOATING(std::fma(b, c, -a));
    case Operation::NegatedFusedAdd: return FLOATING(-std::fma(b, c, a));
    case Operation::NegatedFusedSubtract: return FLOATING(std::fma(-b, c, a));
    case Operation::AddThenMultiply: return FLOATING((a + b) * c);
    case Operation::SubtractThenMultiply: return FLOATING((a - b) * c);
    case Operation::MultiplyThenAdd: return FLOATING(a * b + c);
    case Operation::MultiplyThenSubtract: return FLOATING(a * b - c);
    default: return nullptr;
  }
}

// A 32-bit result takes the lower half of the 64-bit one, unless --strict saturates it; NaN gives the lowest value.
template <typename T, bool kStrict>
int64_t to_integer(double whole) {
  using Limits = std::numeric_limits<int32_t>;
  if (kStrict && sizeof(T) == sizeof(int32_t))
    return std::isnan(whole) || whole < Limits::min() ? Limits::min() : whole > Limits::max() ? Limits::max() : whole;
  // The range is checked first because casting a double that does not fit is undefined; 2^63
  // itself is already too large. NaN fails both comparisons, and the lower half of the value it
  // then gets is 0.
  return whole >= -0x1p63 && whole < 0x1p63 ? static_cast<int64_t>(whole) : std::numeric_limits<int64_t>::min();
}

template <typename T, typename From, bool kStrict>
Arithmetic conversion(Rounding rounding) {
  if constexpr (std::is_floating_point_v<T>) {
    return COMPUTE(from_register<From>(x));
  } else if constexpr (std::is_floating_point_v<From>) {
    switch (rounding) {
      // The extra parentheses keep the comma between the template arguments from splitting the
      // macro's argument. nearbyint follows the host's rounding mode, which is to nearest even by
      // default.
      case Rounding::NearestEven: return COMPUTE((to_integer<T, kStrict>(std::nearbyint(from_register<From>(x)))));
      // No rounding call is needed, since the conversion to an integer itself drops the fraction.
      case Rounding::TowardZero: return COMPUTE((to_integer<T, kStrict>(from_register<From>(x))));
      case Rounding::Up: return COMPUTE((to_integer<T, kStrict>(std::ceil(from_register<From>(x)))));
      case Rounding::Down: return COMPUTE((to_integer<T, kStrict>(std::floor(from_register<From>(x)))));
      case Rounding::NearestAway: return COMPUTE((to_integer<T, kStrict>(std::round(from_register<From>(x)))));
    }
  }
  // A conversion from integer to integer ends here too.
  return nullptr;
}

template <bool kStrict>
Arithmetic arithmetic_for(const Opcode& opcode) {
  return with_host_type(opcode.type, [&](auto result) -> Arithmetic {
    using T = decltype(result);
    // Narrow types are refused as results only; a conversion may still have one as its source.
    if constexpr (sizeof(T) < sizeof(int32_t)) {
      return nullptr;
    } else if (opcode.operation == Operation::Convert) {
      return with_host_type(opcode.source,
                            [&](auto from) { return conversion<T, decltype(from), kStrict>(opcode.rounding); });
    } else if constexpr (std::is_floating_point_v<T>) {
      return floating_arithmetic<T, kStrict>(opcode.operation);
    } else {
      return integer_arithmetic<T, kStrict>(opcode.operation);
    }
  });
}

#undef COMPUTE
#undef FLOATING

}  // namespace

double signed_outcome(Outcome outcome, bool strict) {
  if (outcome == kUnordered) return std::numeric_limits<double>::quiet_NaN();
  // As an F32 the strict magnitude 1073741826 rounds to 1073741824, which keeps its sign and stays
  // far from 1.
  const double magnitude = strict ? kStrictMagnitude : 1;
  return outcome == kLess ? -magnitude : outcome == kGreater ? magnitude : 0;
}

Arithmetic arithmetic_of(const Opcode& opcode, bool strict) {
  return strict ? arithmetic_for<true>(opcode) : arithmetic_for<false>(opcode);
}

}  // namespace qx
