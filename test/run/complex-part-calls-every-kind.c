// The library's creal, cimag and conj called in loops that are otherwise vectorised, of every complex kind and
// beside arithmetic on the parts, and a loop that the vectoriser takes with the parts written as operators.
#include <complex.h>
#include <stdio.h>

#define APART __attribute__((noinline))
#define N 37

_Complex float zf[N], of[N];
_Complex double zd[N], od[N];
_Complex long double zl[N];
float pf[N];
double pd[N];
long double pl[N];

APART static void real_parts(int n) {
  for (int i = 0; i < n; i++) pf[i] = crealf(zf[i]);
  for (int i = 0; i < n; i++) pd[i] = creal(zd[i]);
  for (int i = 0; i < n; i++) pl[i] = creall(zl[i]);
}

APART static void imaginary_parts(int n) {
  for (int i = 0; i < n; i++) pf[i] = cimagf(zf[i]);
  for (int i = 0; i < n; i++) pd[i] = cimag(zd[i]);
  for (int i = 0; i < n; i++) pl[i] = cimagl(zl[i]);
}

// A float part widened, and parts in arithmetic.
APART static void mixed(int n) {
  for (int i = 0; i < n; i++) pd[i] = cimagf(zf[i]) * 2.0 - creal(zd[i]) + (double)crealf(zf[N - 1 - i]);
}

APART static void conjugates(int n) {
  for (int i = 0; i < n; i++) of[i] = conjf(zf[i]) * 2.0f, od[i] = conj(zd[i]) + zd[i] * I;
}

APART static void operators(int n) {
  for (int i = 0; i < n; i++) pd[i] = __real__ zd[i] - __imag__ zf[i];
}

APART static double total(int n) {
  double sum = 0;
  for (int i = 0; i < n; i++) sum += cimag(zd[i]) + crealf(zf[i]);
  return sum;
}

static void show(const char* title) {
  printf("%s:", title);
  for (int i = 0; i < N; i += 6) printf(" %g %g %Lg", pf[i], pd[i], pl[i]);
  printf("\n");
}

int main(void) {
  for (int i = 0; i < N; i++) {
    zf[i] = (float)(i - 18) + (float)(3 * i % 7 - 3) * I;
    zd[i] = 0.5 * zf[i] + 0.25 * I;
    zl[i] = (long double)i / 4 - (long double)(i % 5) * I;
  }
  real_parts(N), show("real parts");
  imaginary_parts(N), show("imaginary parts");
  mixed(N), show("mixed");
  operators(N), show("operators");
  conjugates(N);
  for (int i = 0; i < N; i += 6) printf("%g %g %g %g\n", crealf(of[i]), cimagf(of[i]), creal(od[i]), cimag(od[i]));
  printf("total %g\n", total(N));
  return 0;
}
