// Small integer and floating functions.
#pragma once

#include <cstdint>

// Wide enough for the exact sum, difference or product of any two 64-bit integers.
__extension__ typedef __int128 wide_int;

// The most negative value is returned unchanged.
constexpr int64_t abs_long(int64_t a) { return a < 0 ? int64_t(0 - uint64_t(a)) : a; }
constexpr int64_t min_long(int64_t a, int64_t b) { return b <= a ? b : a; }
constexpr int64_t max_long(int64_t a, int64_t b) { return b >= a ? b : a; }

constexpr int64_t wrapping_sum(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
constexpr int64_t wrapping_difference(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
constexpr int64_t wrapping_product(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }

// Both give `b` when the operands are unordered.
constexpr double min_double(double a, double b) { return a < b ? a : b; }
constexpr double max_double(double a, double b) { return a > b ? a : b; }

// The remainder with the sign of the divisor.
constexpr int64_t mod_floor(int64_t a, int64_t b) {
  int64_t remainder = b == -1 ? 0 : a % b;
  return remainder != 0 && (a < 0) != (b < 0) ? remainder + b : remainder;
}

constexpr int64_t gcd_long(int64_t a, int64_t b) {
  uint64_t x = abs_long(a), y = abs_long(b);
  while (y != 0) {
    uint64_t remainder = x % y;
    x = y;
    y = remainder;
  }
  return int64_t(x);
}

constexpr int64_t lcm_long(int64_t a, int64_t b) {
  return a == 0 || b == 0 ? 0 : abs_long(int64_t(uint64_t(a / gcd_long(a, b)) * uint64_t(b)));
}

constexpr bool is_power_of_two(uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

// The largest power of two that divides `offset`, at most `maximum`; 0 divides by everything and gives the maximum.
// With a power of two for the maximum the bit trick below gives it: offset ^ (offset - 1) sets the lowest set bit and
// all below it. A maximum that is no power of two (an access of 12 bytes) would give 12 for an offset of 16 through the
// trick, so there the lowest set bit of both is taken, the largest power of two dividing both.
constexpr int64_t alignment_of_offset(int64_t offset, int64_t maximum) {
  if (!is_power_of_two(uint64_t(maximum))) {
    uint64_t bits = uint64_t(offset) | uint64_t(maximum);
    return int64_t(bits & (0 - bits));
  }
  int64_t low_bits = int64_t(uint64_t(offset) ^ (uint64_t(offset) - 1)) >> 1;
  return (low_bits & (maximum - 1)) + 1;
}

// The least power of two that is at least `n`, for an `n` of 1 to 2^63.
constexpr uint64_t power_of_two_at_least(uint64_t n) {
  return n <= 1 ? 1 : uint64_t(1) << (64 - __builtin_clzll(n - 1));
}
constexpr int64_t round_up(int64_t n, int64_t multiple) { return n + mod_floor(-n, multiple); }
