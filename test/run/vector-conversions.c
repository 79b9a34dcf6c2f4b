// Every conversion between the element types, on values that need all their bits.

#include "Inputs/vector-kernels.h"

// DEFINE and RUN both expand this one table, so a row added here is both defined and run. The
// casts pick the signedness: 0xffffffff widens to 4294967295, but to -1 through (int). 0xfp16 is
// 983040, so a sum of up to 4369 stays below 2^32, while one above 2184 already needs the top bit.
#define KERNELS(X)                                          \
  X(long_from_int, lr, ia[i])                               \
  X(long_from_unsigned, lr, ua[i])                          \
  X(long_through_int, lr, (int)ua[i])                       \
  X(long_from_truncated, lr, (int)ma[i] + (long)(unsigned)mb[i]) \
  X(int_from_long, ir, ma[i])                               \
  X(float_from_int, fr, (int)ua[i])                         \
  X(float_from_unsigned, fr, ua[i])                         \
  X(float_from_long, fr, (long)ma[i])                       \
  X(float_from_wide, fr, ma[i])                             \
  X(float_from_double, fr, da[i] / 3)                       \
  X(double_from_int, dr, (int)ua[i])                        \
  X(double_from_unsigned, dr, ua[i])                        \
  X(double_from_long, dr, (long)ma[i])                      \
  X(double_from_wide, dr, ma[i])                            \
  X(double_from_float, dr, fa[i])                           \
  X(int_from_float, ir, fa[i])                              \
  X(int_from_double, ir, da[i])                             \
  X(unsigned_from_float, ur, (fa[i] + 2048) * 0xfp16f)      \
  X(unsigned_from_double, ur, (da[i] + 2048) * 0xfp16)      \
  X(long_from_float, lr, fa[i] * 0x1p40f)                   \
  X(long_from_double, lr, da[i] * 0x1p40)                   \
  X(wide_from_float, mr, (fa[i] + 2048) * 0xfp48f)          \
  X(wide_from_double, mr, (da[i] + 2048) * 0xfp48)

KERNELS(DEFINE)

int main(void) {
  fill();
  // Each of these lies just past the middle of two floating values, and exactly there after a first rounding.
  ma[1] = 0x8000000000000401;
  // This is 2^62 + 2^38 + 1, where floats lie 2^39 apart, so it rounds up. Going through double
  // loses the final 1, and the tie then falls to the even 2^62.
  ma[2] = 0x4000004000000001;
  ma[3] = 0x8000008000000001;
  ma[4] = -0x4000004000000001;
  // Doubles lie 4 apart here, so 2^54 + 3 rounds to 2^54 + 4.
  ma[5] = 0x0040000000000003;
  KERNELS(RUN)
}
