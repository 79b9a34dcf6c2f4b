// Products and quotients of long double complex values keep the library's rules for infinities and zeros, as those of
// float and double do: an infinite part stays infinite where the plain formulas make NaNs of inf - inf and inf * 0.
#include <stdio.h>

#define APART __attribute__((noinline))

volatile long double parts[] = {1.5L, -0.0L, 0.0L, __builtin_infl(), -2.0L, __builtin_nanl("")};
#define PARTS 6

static _Complex long double make(long double real, long double imaginary) {
  _Complex long double z;
  __real__ z = real;
  __imag__ z = imaginary;
  return z;
}

static void show(_Complex long double z) {
  long double p[2] = {__real__ z, __imag__ z};
  for (int i = 0; i < 2; i++) printf(p[i] != p[i] ? " nan" : " %Lg", p[i]);
}

APART static _Complex long double product(_Complex long double z, _Complex long double w) { return z * w; }
APART static _Complex long double quotient(_Complex long double z, _Complex long double w) { return z / w; }
APART static _Complex long double real_quotient(long double x, _Complex long double w) { return x / w; }
APART static _Complex long double compound(_Complex long double z, _Complex long double w) {
  z *= w;
  z /= w;
  return z;
}

int main(void) {
  const _Complex long double others[] = {make(1.5L, -2.0L), make(0.0L, 0.0L), make(__builtin_infl(), 1.5L)};
  for (int i = 0; i < PARTS; i++)
    for (int j = 0; j < PARTS; j++) {
      const _Complex long double z = make(parts[i], parts[j]);
      printf("%d %d", i, j);
      for (int k = 0; k < 3; k++) {
        show(product(z, others[k])), show(quotient(others[k], z)), show(quotient(z, others[k]));
        show(compound(z, others[k]));
      }
      show(real_quotient(parts[i], z));
      printf("\n");
    }
  return 0;
}
