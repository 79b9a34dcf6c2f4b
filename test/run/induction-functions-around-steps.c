// Functions of a loop's counter that are computed before the counter steps and read after it, accesses at constant
// distances from the counter, and functions that the loop leaves behind.
// QX-FLAGS: -msimdgen-options -fignore-induction-variable-overflow

#include <stdio.h>

#define APART __attribute__((noinline))
#define N 100

long x[N + 2], y[N + 2], z[N + 2];

// The test reads 4 * i + 5 from before the step: it must not see the counter's new value.
APART static void test_after_step(long n, long m) {
  for (long i = 0; i < n;) {
    long t = 4 * i + 5;
    i += 1;
    x[i] = t < m;
  }
}

// Each access adds a constant of its own to the counter.
APART static void shifted_accesses(long n) {
  for (long i = 1; i <= n; i++) y[i + 1] = x[i - 1] + 2 * x[i] + z[i];
}

// The last 3 * i + 7 of the loop is read after it.
APART static long left_behind(long n) {
  long t = 0;
  for (long i = 0; i < n; i++) {
    t = 3 * i + 7;
    z[i] = t;
  }
  return t;
}

int main(void) {
  unsigned long sum = 0;
  test_after_step(N, 2 * N + 1);
  for (int i = 0; i <= N; i++) sum = sum * 3 + x[i];
  sum = sum * 5 + left_behind(N);
  shifted_accesses(N);
  for (int i = 0; i <= N + 1; i++) sum = sum * 7 + y[i];
  printf("%lu\n", sum);
  return 0;
}
