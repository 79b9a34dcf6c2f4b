// A compound assignment of a complex value computes in the wider of the two real types, as the plain operation does:
// complex float *= long double rounds only the result to float, not the long double operand first.
#include <stdio.h>

#define APART __attribute__((noinline))

#define STEPS(name, complex, real)                                                      \
  APART static _Complex complex name##_sum(_Complex complex z, real x) { return z += x; } \
  APART static _Complex complex name##_diff(_Complex complex z, real x) { return z -= x; } \
  APART static _Complex complex name##_prod(_Complex complex z, real x) { return z *= x; } \
  APART static _Complex complex name##_quot(_Complex complex z, real x) { return z /= x; } \
  static void name(_Complex complex z, real x) {                                        \
    _Complex complex r[] = {name##_sum(z, x), name##_diff(z, x), name##_prod(z, x), name##_quot(z, x)}; \
    printf(#name);                                                                      \
    for (int i = 0; i < 4; i++) printf(" %a %a", (double)__real__ r[i], (double)__imag__ r[i]); \
    printf("\n");                                                                       \
  }

STEPS(float_by_double, float, double)
STEPS(float_by_long_double, float, long double)
STEPS(double_by_long_double, double, long double)

// Each operand is exact in the wider type, also where long double has only 64 bits, and is rounded if narrowed.
volatile double just_over_float = 0x1.000001000002p+0;
volatile long double just_over_double = 0x1.000000000000081p+0L;

int main(void) {
  const _Complex float fz[] = {1.0f + 3.0if, 3.0f - 1.0if, -0x1.8p-3f + 2.0if};
  const _Complex double dz[] = {1.0 + 3.0i, 3.0 - 1.0i, -0x1.8p-3 + 2.0i};
  for (int i = 0; i < 3; i++) {
    float_by_double(fz[i], just_over_float), float_by_long_double(fz[i], just_over_float);
    double_by_long_double(dz[i], just_over_double);
  }
  return 0;
}
