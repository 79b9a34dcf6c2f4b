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

template <typename T>
uint64_t outcome(uint64_t x, uint64_t y, uint64_t) {
  return relate(from_register<T>(x), from_register<T>(y));
}

template <typename T>
uint64_t integer_compare(uint64_t x, uint64_t y, uint64_t) {
  const T a = from_register<T>(x), b = from_register<T>(y);
  return int64_t{a > b} - int64_t{a < b};
}

template <typename T>
T quotient(T a, T b) {
  if (b == 0) throw DivisionByZero();
  if (std::is_signed_v<T> && b == static_cast<T>(-1)) return 0 - static_cast<uint64_t>(a);
  return a / b;
}

uint64_t shuffle(uint64_t a, uint64_t b, uint64_t selector) {
  const uint64_t halves[] = {a >> 32, a & kLowerHalf, b >> 32, b & kLowerHalf};
  return halves[selector / 4 % 4] << 32 | halves[selector % 4];
}

uint64_t reverse_bits(uint64_t bits, unsigned width) {
  uint64_t reversed = 0;
  for (unsigned i = 0; i < width; ++i) reversed = reversed << 1 | (bits >> i & 1);
  return reversed;
}

// Sums and products work on the registers' bits, which wrap and give the same lower half.
template <typename T>
Arithmetic integer_arithmetic(Operation operation) {
  constexpr unsigned kBits = 8 * sizeof(T);
  using Signed = std::make_signed_t<T>;
  using Unsigned = std::make_unsigned_t<T>;
  switch (operation) {
    case Operation::Copy: return COMPUTE(x);
    case Operation::Add: return COMPUTE(x + y);
    case Operation::Subtract: return COMPUTE(x - y);
    case Operation::Multiply: return COMPUTE(x * y);
    case Operation::Divide: return COMPUTE(quotient(a, b));
    case Operation::Compare: return integer_compare<T>;
    case Operation::Relate: return outcome<T>;
    case Operation::Max: return COMPUTE(std::max(a, b));
    case Operation::Min: return COMPUTE(std::min(a, b));
    case Operation::And: return COMPUTE(x & y);
    case Operation::Or: return COMPUTE(x | y);
    case Operation::Xor: return COMPUTE(x ^ y);
    case Operation::Equivalent: return COMPUTE(~(x ^ y));
    case Operation::NotAnd: return COMPUTE(~x & y);
    case Operation::Not: return COMPUTE(~x);
    case Operation::ShiftLeft: return COMPUTE(x << y % kBits);
    case Operation::ShiftRight: return COMPUTE(Unsigned(x) >> y % kBits);
    case Operation::ShiftRightSigned: return COMPUTE(Signed(x) >> y % kBits);
    case Operation::DoubleShiftLeft: return COMPUTE((Wide{x} << 64 | y) << z % 128 >> 64);
    case Operation::DoubleShiftRight: return COMPUTE((Wide{y} << 64 | x) >> z % 128);
    case Operation::ShiftAndAdd: return COMPUTE((x << y % kBits) + z);
    case Operation::Shuffle: return shuffle;
    case Operation::LeadingZeros: return COMPUTE(a ? __builtin_clzll(x << (64 - kBits)) : kBits);
    case Operation::CountOnes: return COMPUTE(__builtin_popcountll(Unsigned(x)));
    case Operation::ReverseBits: return COMPUTE(reverse_bits(x, kBits));
    case Operation::ReverseBytes: return COMPUTE(y ? __builtin_bswap32(x) : __builtin_bswap64(x));
    default: return nullptr;
  }
}

// The extended result decides the rounding unless it lies within its own error of a midpoint.
template <typename T>
T inverse_root(T x) {
  const long double root = 1 / std::sqrt(static_cast<long double>(x));
  constexpr long double kError = 4 * LDBL_EPSILON;
  if (std::isnan(root) || static_cast<T>(root * (1 - kError)) == static_cast<T>(root * (1 + kError))) return root;
  const Quad y = root;
  return static_cast<T>(y + y * (1 - x * y * y) / 2);
}

template <typename T>
Arithmetic floating_arithmetic(Operation operation) {
  switch (operation) {
    case Operation::Copy: return [](uint64_t x, uint64_t, uint64_t) { return sizeof(T) == 8 ? x : x & ~kLowerHalf; };
    case Operation::Add: return COMPUTE(a + b);
    case Operation::Subtract: return COMPUTE(a - b);
    case Operation::Multiply: return COMPUTE(a * b);
    case Operation::Divide: return COMPUTE(a / b);
    case Operation::Compare: return COMPUTE(signed_outcome(relate(a, b)));
    case Operation::Relate: return outcome<T>;
    case Operation::Max: return COMPUTE(a > b || std::isnan(b) ? a : b);
    case Operation::Min: return COMPUTE(a < b || std::isnan(b) ? a : b);
    case Operation::SquareRoot: return COMPUTE(std::sqrt(a));
    case Operation::Reciprocal: return COMPUTE(1 / a);
    case Operation::InverseRoot: return COMPUTE(inverse_root(a));
    case Operation::InverseRootOrZero: return COMPUTE(a == 0 ? 0 : inverse_root(a));
    case Operation::FusedAdd: return COMPUTE(std::fma(b, c, a));
    case Operation::FusedSubtract: return COMPUTE(std::fma(b, c, -a));
    case Operation::NegatedFusedAdd: return COMPUTE(-std::fma(b, c, a));
    case Operation::NegatedFusedSubtract: return COMPUTE(std::fma(-b, c, a));
    case Operation::AddThenMultiply: return COMPUTE((a + b) * c);
    case Operation::SubtractThenMultiply: return COMPUTE((a - b) * c);
    case Operation::MultiplyThenAdd: return COMPUTE(a * b + c);
    case Operation::MultiplyThenSubtract: return COMPUTE(a * b - c);
    default: return nullptr;
  }
}

int64_t to_integer(double whole) {
  return whole >= -0x1p63 && whole < 0x1p63 ? static_cast<int64_t>(whole) : std::numeric_limits<int64_t>::min();
}

template <typename T, typename From>
Arithmetic conversion(Rounding rounding) {
  if constexpr (std::is_floating_point_v<T>) {
    return COMPUTE(from_register<From>(x));
  } else if constexpr (std::is_floating_point_v<From>) {
    switch (rounding) {
      case Rounding::NearestEven: return COMPUTE(to_integer(std::nearbyint(from_register<From>(x))));
      case Rounding::TowardZero: return COMPUTE(to_integer(from_register<From>(x)));
      case Rounding::Up: return COMPUTE(to_integer(std::ceil(from_register<From>(x))));
      case Rounding::Down: return COMPUTE(to_integer(std::floor(from_register<From>(x))));
      case Rounding::NearestAway: return COMPUTE(to_integer(std::round(from_register<From>(x))));
    }
  }
  return nullptr;
}

#undef COMPUTE

}  // namespace

double signed_outcome(Outcome outcome) {
  if (outcome == kUnordered) return std::numeric_limits<double>::quiet_NaN();
  return outcome == kLess ? -1 : outcome == kGreater ? 1 : 0;
}

Arithmetic arithmetic_of(const Opcode& opcode) {
  return with_host_type(opcode.type, [&](auto result) -> Arithmetic {
    using T = decltype(result);
    if constexpr (sizeof(T) < sizeof(int32_t)) {
      return nullptr;
    } else if (opcode.operation == Operation::Convert) {
      return with_host_type(opcode.source, [&](auto from) { return conversion<T, decltype(from)>(opcode.rounding); });
    } else if constexpr (std::is_floating_point_v<T>) {
      return floating_arithmetic<T>(opcode.operation);
    } else {
      return integer_arithmetic<T>(opcode.operation);
    }
  });
}

}  // namespace qx
