// Counters of each kind: tested, stepping untested, computed from another, and tested through a copy; and temps that
// only look like them because an iteration reads the value of the one before.
#include <stdio.h>

#define NOINLINE __attribute__((noinline))

long a[256], b[256];

NOINLINE long kinds(long n, long base) {
  long j = 1, sum = 0;
  for (long i = 0; i < n; i++) {
    long k = i * 8 + base;
    a[i] = k + j;
    j += 4;
  }
  for (long i = 0; i < 64; i++) sum += a[i];
  return sum + j;
}

// The test reads i + 1 and never i itself.
NOINLINE long tested_through_a_copy(long n) {
  long i = 0, sum = 0;
  for (;;) {
    b[i] = 3 * i;
    sum += b[i];
    long next = i + 1;
    if (next >= n) break;
    i = next;
  }
  return sum + i;
}

// k is read before it is written, in some iterations: the first of them sees the value from before the loop.
NOINLINE long read_before_written(long n, long k) {
  long sum = 0;
  for (long i = 0; i < n; i++) {
    if (i & 1) sum += k;
    k = i * 8 + 5;
    a[i] = k;
  }
  return sum + k;
}

// The step is a sum of two invariants.
NOINLINE long stepped_by_a_sum(long n, long p, long q) {
  long sum = 0;
  for (long i = 0, j = 0; i < n; i++, j = j + p + q) sum += j, b[i] = j;
  return sum;
}

int main(void) {
  printf("%ld\n", kinds(50, 7));
  printf("%ld\n", tested_through_a_copy(9));
  printf("%ld %ld\n", read_before_written(7, 100), read_before_written(1, 100));
  printf("%ld\n", stepped_by_a_sum(10, 3, 4));
  return 0;
}
