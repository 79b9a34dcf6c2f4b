// Division and square root by refinement, and fused operations, stay within a few units in the last place.
// FLAGS: -fno-math-errno

#include <math.h>

#include "Inputs/vector-kernels.h"

// Lists each kernel once as a name, a result array and an expression, and expands the list first
// into functions and then into checks of them. A check presets the result to -1, calls the kernel
// and evaluates the same expression again one element at a time, with its own l, f and d in scope.
// The tolerance is relative, so an expected zero must be met exactly, and the negated comparison
// also counts a NaN as wrong. Since f is 0 there, the divisor f + 3 is 3.
#define KERNELS(X)                                               \
  X(double_quotient, dr, da[i] / db[i])                          \
  X(double_from_scalar, dr, d / db[i])                           \
  X(double_by_scalar, dr, da[i] / d)                             \
  X(double_root, dr, sqrt(fabs(da[i])))                          \
  X(double_by_root, dr, da[i] / sqrt(fabs(db[i])))               \
  X(double_root_twice, dr, 1 / sqrt(fabs(db[i])) + sqrt(fabs(db[i]))) \
  X(double_fused, dr, da[i] * db[i] + d)                         \
  X(double_fused_scalars, dr, da[i] * d - 3)                     \
  X(double_fused_differences, dr, (da[i] - db[i] * d) * 2 - db[i]) \
  X(double_products, dr, d + (da[i] * db[i] + da[i] * da[i] + db[i] * 4)) \
  X(double_scalar_terms, dr, da[i] + d - (db[i] + l) + 4)        \
  X(float_quotient, fr, fa[i] / fb[i])                           \
  X(float_from_scalar, fr, (f + 3) / fb[i])                      \
  X(float_by_scalar, fr, fa[i] / (f + 3))                        \
  X(float_root, fr, sqrtf(fabsf(fa[i])))                         \
  X(float_by_root, fr, fa[i] / sqrtf(fabsf(fb[i])))              \
  X(float_fused, fr, fabsf(fa[i]) * (f + 3) + 1)

// Each entry needs a second function with the suffix _if, because CHECK calls both. That one must
// leave the preset -1 wherever keep[i] is zero.
KERNELS(DEFINE)

// The volatile index keeps the reference scalar.
#define COMPARE(name, r, expression, is_computed)                                              \
  {                                                                                            \
    const long l = -123456;                                                                    \
    const float f = 0;                                                                         \
    const double d = 2.5, tolerance = sizeof *r == 4 ? 1e-6 : 2e-15;                           \
    int wrong = 0;                                                                             \
    for (volatile int i = 0; i < N; ++i) r[i] = -1;                                            \
    name(N, 0, 0, l, f, d);                                                                    \
    for (volatile int i = 0; i < N; ++i) {                                                     \
      const double expected = is_computed ? expression : -1;                                   \
      wrong += !(fabs(r[i] - expected) <= tolerance * fabs(expected));                         \
    }                                                                                          \
    printf("%s %d\n", #name, wrong);                                                           \
  }
#define CHECK(name, r, expression) COMPARE(name, r, expression, 1) COMPARE(name##_if, r, expression, keep[i])

int main(void) {
  fill();
  // The 17 entries print two lines each, a name and its count of wrong elements; float results get
  // the wider tolerance, chosen by element size.
  KERNELS(CHECK)
}
