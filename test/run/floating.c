// Comparisons with NaNs, zeros and infinities, identities that only hold under fast math, and fused multiplication.
// FLAGS: -fno-math-errno
// QX-FLAGS: -fno-fast-math
#include <math.h>
#include <stdio.h>

// Prints how NaNs, infinities and signed zeros behave in arithmetic and comparisons, so a fold
// that is only valid for ordinary numbers changes the output. Each sample goes through the
// arithmetic alone, then each ordered pair through the comparisons in three widths. The samples
// are volatile, so their values must be loaded at run time.
volatile double samples[] = {0.0, -0.0, 1.0, -2.5, INFINITY, -INFINITY, NAN};
enum { N = sizeof samples / sizeof *samples };

#define COMPARISONS(name, type)                                                                              \
  __attribute__((noinline)) static void name(type a, type b) {                                               \
    printf("%d%d%d%d%d%d %d%d%d%d %d%d%d%d %d\n", a == b, a != b, a < b, a <= b, a > b, a >= b, !(a < b),    \
           !(a <= b), !(a > b), !(a >= b), !!isunordered(a, b), !isunordered(a, b), !!islessgreater(a, b),   \
           !islessgreater(a, b), !!isnan(a));                                                                \
  }
COMPARISONS(of_floats, float)
COMPARISONS(of_doubles, double)
COMPARISONS(of_long_doubles, long double)

static void show(double x) { isnan(x) ? printf("nan ") : printf("%g ", x); }

int main(void) {
  for (int i = 0; i < N; i++) {
    double x = samples[i];
    // For x = 0.0, 0.0 - x prints 0 but -x prints -0.
    show(x * 0.0), show(x - x), show(x / x), show(x + 0.0), show(0.0 - x), show(-x);
    show(fabs(x)), show(floor(x)), show(copysign(3, isnan(x) ? 1 : x));
    puts("");
    for (int j = 0; j < N; j++) {
      double y = samples[j];
      of_floats(x, y), of_doubles(x, y), of_long_doubles(x, y);
      show(x > y ? x : y), show(x < y ? x : y);
    }
  }
  // Rounded twice, these are 0.
  volatile double d = 1 + 0x1p-30;
  volatile float f = 1 + 0x1p-13f;
  // The exact d * d is 1 + 2^-29 + 2^-60, so one rounding leaves 2^-60; f leaves 2^-26 likewise.
  printf("%a %a\n", __builtin_fma(d, d, -(1 + 0x1p-29)), __builtin_fmaf(f, f, -(1 + 0x1p-12f)));
  return 0;
}
