// Vector arithmetic, comparisons and shifts of every type, with vector, scalar and constant operands.
// FLAGS: -fno-math-errno -ffp-contract=off

#include <math.h>

#include "Inputs/vector-kernels.h"

// Holds one row for each kernel: a name, the array that takes the result, and the expression for
// element i. The list is expanded twice, once with DEFINE at file level and once with RUN in main,
// after fill. A new row therefore reaches both places without another edit. The rows mix array
// elements, scalars and constants on either side of an operator, since operand order matters for
// subtraction, division and shifts.
#define KERNELS(X)                                                         \
  X(int_sum, ir, ia[i] + k - ib[i] + 1000)                                 \
  X(int_from_scalar, ir, k - ia[i])                                        \
  X(int_minus_scalar, ir, ia[i] - k)                                       \
  X(int_negated, ir, -ia[i])                                               \
  X(int_product, ir, ia[i] * ib[i])                                        \
  X(int_scaled, ir, ia[i] * k * 3)                                         \
  X(int_quotient, ir, ia[i] / ib[i] + k / ib[i] + ia[i] / k + ia[i] / 100) \
  X(int_bits, ir, ((ia[i] & k) | (ib[i] ^ 0x1234)) ^ ~ia[i])               \
  X(int_shifts, ir, (ia[i] >> count[i]) ^ (k >> count[i]) ^ (ib[i] >> 3))  \
  X(int_max, ir, ia[i] > ib[i] ? ia[i] : ib[i])                            \
  X(int_min_scalar, ir, ia[i] < k ? ia[i] : k)                             \
  X(int_select, ir, ia[i] <= 0 ? ib[i] : k)                                \
  X(int_index, ir, ia[i] + (int)i)                                         \
  X(unsigned_sum, ur, ua[i] + u - ub[i])                                   \
  X(unsigned_product, ur, ua[i] * ub[i] * u)                               \
  X(unsigned_quotient, ur, ua[i] / ub[i] + u / ub[i] + ua[i] / u)          \
  X(unsigned_equivalence, ur, ~(ua[i] ^ ub[i]) >> 1)                       \
  X(unsigned_shifts, ur, (ua[i] << count[i]) ^ (ub[i] >> count[i]) ^ (u << count[i]) ^ (ua[i] >> 31)) \
  X(unsigned_max, ur, ua[i] > ub[i] ? ua[i] : ub[i])                       \
  X(unsigned_min_scalar, ur, ua[i] < u ? ua[i] : u)                        \
  X(unsigned_above_zero, ur, ua[i] > 0 ? 3 : ub[i])                        \
  X(wide_above_zero, mr, ma[i] > 0 ? 3 : mb[i])                            \
  X(unsigned_order, ur, ua[i] >= 0x90000000 ? ub[i] : 7)                   \
  X(long_sum, lr, la[i] - l - lb[i] + i)                                   \
  X(long_product, lr, la[i] * lb[i])                                       \
  X(long_quotient, lr, la[i] / lb[i] + la[i] / 1000)                       \
  X(long_shifts, lr, (la[i] >> count[i]) + (l >> count[i]))                \
  X(long_extremes, lr, (la[i] > l ? la[i] : l) - (la[i] < lb[i] ? la[i] : lb[i])) \
  X(wide_quotient, mr, ma[i] / mb[i])                                      \
  X(wide_bits, mr, ~(ma[i] ^ mb[i]) + (ma[i] << count[i]) + (mb[i] >> 33)) \
  X(wide_max, mr, ma[i] > mb[i] ? ma[i] : mb[i])                           \
  X(wide_min_scalar, mr, ma[i] < (unsigned long)l ? ma[i] : l)             \
  X(float_minus_zero, fr, fa[i] - f)                                       \
  X(float_negated, fr, -fa[i])                                             \
  X(float_polynomial, fr, fa[i] * fb[i] + 1.5f - fb[i] * 0.25f)            \
  X(float_quotient, fr, fa[i] / fb[i] + 3 / fb[i] + fa[i] / 7)             \
  X(float_by_zero, fr, fb[i] / fa[i])                                      \
  X(float_root, fr, sqrtf(fabsf(fa[i])))                                   \
  X(float_extremes, fr, fmaxf(fb[i], 2) - fminf(fa[i] + 0.03f, fb[i]))     \
  X(float_select, fr, fa[i] < 0 ? fb[i] : fa[i] == fb[i] ? 1 : f)          \
  X(float_unequal_nan, fr, fa[i] / fa[i] != 1 ? 2 : fb[i])                 \
  X(double_polynomial, dr, d - da[i] * db[i] - d * da[i])                  \
  X(double_quotient, dr, da[i] / db[i] + d / db[i] + da[i] / d)            \
  X(double_root, dr, sqrt(fabs(da[i])))                                    \
  X(double_select, dr, da[i] >= d || db[i] < 0 ? -da[i] : db[i])           \
  X(double_both, dr, (da[i] > 1) & (db[i] > d) ? d : db[i])                \
  X(double_not_ordered, dr, !(da[i] / da[i] < 2) ? d : db[i])              \
  X(gathered, dr, da[count[i]] + db[count[i] + 1] + da[count[i] + keep[i]])

// Some rows turn on how a comparison treats its operands. Where fa[i] is zero, fa[i] / fa[i] is a
// NaN, which is unequal to 1, so float_unequal_nan picks 2. In double_not_ordered a NaN makes the
// test with < false and its negation true, so d is picked; rewriting it as >= would pick db[i]. In
// unsigned_order the constant 0x90000000 does not fit in int, so the comparison is unsigned: an
// element of 1 gives 7, while a signed comparison of the same bits would give ub[i].
KERNELS(DEFINE)

int main(void) {
  fill();
  // The order of the rows is the order of the runs.
  KERNELS(RUN)
}
