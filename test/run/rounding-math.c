// Arithmetic that may not assume the rounding mode or the absence of exceptions, as -frounding-math and
// -ffp-exception-behavior=strict make it: every operation, conversion, compare and math function of that form.
// FLAGS: -frounding-math -ffp-exception-behavior=strict -fno-math-errno
#include <math.h>
#include <stdio.h>

#define APART __attribute__((noinline))

APART static void arithmetic(double a, double b, float x, float y) {
  printf("%.17g %.17g %.17g %.17g\n", a + b, a - b, a * b, a / b);
  printf("%.9g %.9g %.9g %.9g\n", x + y, x - y, x * y, x / y);
  printf("%.17g %.9g %.17g %.9g\n", fma(a, b, -a), fmaf(x, y, -x), sqrt(b), sqrtf(y));
  printf("%.17g %.17g\n", fmod(a, b), fmax(a, b) - fmin(a, b));
}

// Each value fits the type that it is converted to.
APART static void conversions(double a, float x, long l, unsigned long u, int i, unsigned short s, signed char c,
                              double small) {
  printf("%.17g %.17g %.17g %.17g %.17g\n", (double)l, (double)u, (double)i, (double)s, (double)c);
  printf("%.9g %.9g %.9g\n", (float)l, (float)u, (float)i);
  printf("%ld %lu %d %u %d\n", (long)a, (unsigned long)(a < 0 ? -a : a), (int)x, (unsigned)(x < 0 ? -x : x),
         (short)small);
  printf("%.9g %.17g\n", (float)a, (double)x);
}

APART static void rounding(double a) {
  printf("%g %g %g %g %g %g\n", floor(a), ceil(a), trunc(a), round(a), rint(a), nearbyint(a));
  printf("%ld %lld %ld %lld\n", lrint(a), llrint(a), lround(a), llround(a));
}

APART static void functions(double a) {
  printf("%.17g %.17g %.17g %.17g\n", sin(a), cos(a), exp(a), exp2(a));
  printf("%.17g %.17g %.17g\n", log(a), log2(a), log10(a));
}

// Quiet compares are false for a NaN, and so are the signalling ones.
APART static void compares(double a, double b) {
  printf("%d %d %d %d %d %d\n", a < b, a <= b, a == b, a != b, a > b, a >= b);
  printf("%d %d %d %d\n", __builtin_isless(a, b), __builtin_isgreaterequal(a, b), __builtin_isunordered(a, b),
         __builtin_islessgreater(a, b));
}

int main(int argc, char** argv) {
  const double ds[] = {0.1, -2.5, 3.5, 1e15, -7.0 / 3, 0.5};
  for (int k = 0; k + 1 < 6; k++) {
    const double a = ds[k] * argc, b = ds[k + 1];
    arithmetic(a, b, (float)a, (float)(b / 3));
    rounding(a);
    compares(a, b);
  }
  compares(NAN, 1.0);
  compares(1.0, 1.0);
  conversions(-123456789.75, -2.5e8f, 9007199254740993L, 18446744073709551615UL, -2147483647, 65535, -128, -32767.5);
  conversions(4.5e18, 3.75f, -9007199254740993L, 9223372036854775809UL, 16777217, 1, 127, 1.5e4);
  for (int k = 0; k < 3; k++) functions(0.75 + k * argc);
  return 0;
}
