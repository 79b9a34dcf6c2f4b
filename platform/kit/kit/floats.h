// The front end's floating-point arithmetic: IEEE single, double and quad, rounded to nearest, whatever the host has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kit {

enum class FloatKind { Single, Double, Quad };

// The bit pattern of a value, in the low 32, 64 or 128 bits; the rest is zero.
struct FloatValue {
  uint64_t low = 0;
  uint64_t high = 0;

  friend bool operator==(FloatValue a, FloatValue b) { return a.low == b.low && a.high == b.high; }
  friend bool operator!=(FloatValue a, FloatValue b) { return !(a == b); }
};

// `failed` reports an overflow, a division by zero or an invalid operation; `value` is the IEEE result all the same.
struct FloatResult {
  FloatValue value;
  bool failed = false;
};

int float_width(FloatKind kind);

bool float_is_nan(FloatKind kind, FloatValue value);
bool float_is_infinite(FloatKind kind, FloatValue value);
bool float_is_finite(FloatKind kind, FloatValue value);
bool float_is_zero(FloatKind kind, FloatValue value);
bool float_sign_bit(FloatKind kind, FloatValue value);

// -1, 0 or 1; nothing when the two are unordered.
std::optional<int> float_compare(FloatKind kind, FloatValue a, FloatValue b);

FloatResult float_add(FloatKind kind, FloatValue a, FloatValue b);
FloatResult float_subtract(FloatKind kind, FloatValue a, FloatValue b);
FloatResult float_multiply(FloatKind kind, FloatValue a, FloatValue b);
FloatResult float_divide(FloatKind kind, FloatValue a, FloatValue b);
FloatValue float_negate(FloatKind kind, FloatValue value);

FloatResult float_convert(FloatKind to, FloatKind from, FloatValue value);
FloatValue float_from_integer(FloatKind kind, uint64_t value, bool is_signed);
// Truncates; nothing when the result does not fit 64 bits.
std::optional<uint64_t> float_to_integer(FloatKind kind, FloatValue value, bool is_signed);

// Decimal text of a finite value, with enough digits to be read back exactly.
std::string float_to_decimal(FloatKind kind, FloatValue value);

}  // namespace kit
