// The integer powers of the builtins, in a program that defines routines named powi, powif and powil itself: C leaves
// those names to it, so a builtin must not call them.

#include <stdio.h>

#define APART __attribute__((noinline))

APART float powif(float x, int n) { return __builtin_powif(x, n); }
APART double powi(double x, int n) { return __builtin_powi(x, n); }
APART long double powil(long double x, int n) { return __builtin_powil(x, n); }

int main(void) {
  static const int exponents[] = {0, 1, 2, 5, -1, -3, 31};
  for (unsigned i = 0; i < sizeof exponents / sizeof *exponents; i++) {
    int n = exponents[i];
    printf("%d: %g %g %Lg\n", n, powif(2.0f, n), powi(-1.5, n), powil(0.5L, n));
  }
  return 0;
}
