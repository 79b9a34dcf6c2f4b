// The questions the back end asks of the front end's constants.

#include "kit/operations.h"

namespace kit {
namespace {

// long double is IEEE quad on this target (start-up checks its size).
FloatKind format_of(int float_kind) {
  switch (float_kind) {
    case fk_float: return FloatKind::Single;
    case fk_double: return FloatKind::Double;
    case fk_long_double:
    case fk_float128: return FloatKind::Quad;
    default: kit_assertion_failed(__FILE__, __LINE__, "float_value_format");
  }
}

}  // namespace

// The target is little-endian: the first byte is the least significant.
uint64_t bytes_to_target_integer(const unsigned char* bytes, int count) {
  if (count < 0 || count > 8) kit_assertion_failed(__FILE__, __LINE__, "bytes_to_target_integer");
  uint64_t value = 0;
  for (int index = count - 1; index >= 0; --index) value = value << 8 | bytes[index];
  return value;
}

bool float_value_is_nan(FloatValue value, int float_kind) { return float_is_nan(format_of(float_kind), value); }

bool float_value_is_not_finite(FloatValue value, int float_kind) {
  return !float_is_finite(format_of(float_kind), value);
}

// Below zero: neither -0.0 nor a NaN is negative.
bool float_value_is_negative(FloatValue value, int float_kind) {
  const FloatKind kind = format_of(float_kind);
  return float_compare(kind, value, FloatValue{}) == std::optional<int>(-1);
}

FloatValue float_value_to_quad(int float_kind, FloatValue value) {
  return float_convert(FloatKind::Quad, format_of(float_kind), value).value;
}

}  // namespace kit
