// The front end's arithmetic on 64-bit integers, defined for every operand.
#pragma once

#include <cstdint>

namespace kit {

// `value` wraps on overflow and is 0 after a division by zero.
struct IntegerResult {
  uint64_t value = 0;
  bool overflow = false;
  bool division_by_zero = false;
};

uint64_t low_bits_mask(unsigned count);

IntegerResult integer_add(uint64_t a, uint64_t b, bool is_signed);
IntegerResult integer_subtract(uint64_t a, uint64_t b, bool is_signed);
IntegerResult integer_multiply(uint64_t a, uint64_t b, bool is_signed);
IntegerResult integer_divide(uint64_t a, uint64_t b, bool is_signed);
IntegerResult integer_remainder(uint64_t a, uint64_t b, bool is_signed);
IntegerResult integer_negate(uint64_t a);

// A count of 64 or more shifts every bit out. `overflow` says that a set bit was lost.
IntegerResult integer_shift_left(uint64_t a, unsigned count);
uint64_t integer_shift_right(uint64_t a, unsigned count, bool is_signed);

// -1, 0 or 1, by the mathematical values.
int integer_compare(uint64_t a, bool a_is_signed, uint64_t b, bool b_is_signed);

}  // namespace kit
