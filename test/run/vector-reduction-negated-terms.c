// A reduction that subtracts several terms in each step adds them all negated. Where floating sums may not be
// regrouped, the first of them is negated on its own, and that negation was built without its operand: the compiler
// stopped with an internal error.
#include <stdio.h>

#define N 45

float f[N];
double d[N];
int counts[] = {0, 1, 2, 7, 8, 33, N};

static __attribute__((noinline)) float repeated_f(int n, float s) {
  for (int j = 0; j < n; j++)
    for (long i = 0; i < 3; i++) s -= j;
  return s;
}

static __attribute__((noinline)) double repeated_d(int n, double s) {
  for (int j = 0; j < n; j++)
    for (int i = 0; i < 2; i++) s -= d[j] + i;
  return s;
}

// The first negated term is a scalar, which does not change in the loop.
static __attribute__((noinline)) double invariant_d(int n, double s, double x) {
  for (int j = 0; j < n; j++) {
    s -= x;
    s -= d[j];
  }
  return s;
}

static __attribute__((noinline)) double several_d(int n, double s) {
  for (int j = 0; j < n; j++) {
    s -= d[j];
    s -= f[j];
  }
  return s;
}

int main(void) {
  for (int i = 0; i < N; i++) {
    f[i] = (float)(i % 7 - 3);
    d[i] = (double)(i % 5) - 1.5;
  }
  for (unsigned k = 0; k < sizeof counts / sizeof *counts; k++) {
    int n = counts[k];
    printf("%d: %g %g %g %g\n", n, (double)repeated_f(n, 1.5f), repeated_d(n, -2.0), invariant_d(n, 1.0, 0.5),
           several_d(n, 4.0));
  }
  return 0;
}
