// Tests of a 64-bit counter against a bound near the ends of the range: rewritten as a test of `i - n` against zero,
// the difference would overflow and the test would flip.

#include <limits.h>
#include <stdio.h>

#define APART __attribute__((noinline))

APART long below(long lo, long hi, long n) {
  long sum = 0;
  for (long i = lo; i < hi; i++)
    if (i < n) sum += i + 100;
  return sum;
}

// The counter as the second operand.
APART long above(long lo, long hi, long n) {
  long sum = 0;
  for (long i = lo; i < hi; i++)
    if (n > i) sum += i + 100;
  return sum;
}

volatile long bounds[] = {LONG_MAX, LONG_MIN, LONG_MAX - 5, LONG_MIN + 5, 0};

int main(void) {
  for (unsigned k = 0; k < sizeof bounds / sizeof bounds[0]; k++)
    printf("%ld %ld\n", below(-10, 10, bounds[k]), above(-10, 10, bounds[k]));
  return 0;
}
