// What the first clean-ups must not lose: floating special values, signs, and values that outlive a branch.
#include <math.h>
#include <stdio.h>

// Feeds volatile values to noinline routines and prints what comes back, so that a wrong
// simplification changes the output. NaN is printed without its sign, while a zero keeps its own.
static void show(double x) { x != x ? printf("nan ") : printf("%g ", x); }

__attribute__((noinline)) static void identities(double x) {
  // None of these folds freely: x * 0.0 is -0 for -2 and NaN for infinity, and -0.0 + 0.0 is 0.
  show(x * 0.0), show(x - x), show(x / x), show(x + 0.0), show(0.0 - x), show(x - 0.0), show(x * 1.0);
  puts("");
}

__attribute__((noinline)) static void extensions(signed char c, short s, int i) {
  printf("%d %ld %u %lu %d\n", c, (long)c, (unsigned char)c, (unsigned long)(unsigned short)s, c >> 1);
  printf("%ld %lu %lu %u\n", (long)i, (unsigned long)(unsigned)i, (unsigned long)s, (unsigned)s);
}

__attribute__((noinline)) static int flag_read_later(int a, int b) {
  int both = a > 0 && b > 0;
  if (both) puts("both");
  return both;
}

// previous has no value on the first trip, and the test of i keeps it from being read there. For n
// = 3 the sum is 1 + 2 = 3.
__attribute__((noinline)) static int previous_trip(int n) {
  int previous, sum = 0;
  for (int i = 0; i < n; i++) {
    int square = i * i;
    if (i > 0) sum += square - 2 * previous;
    previous = square;
  }
  return sum;
}

// Callers must pass at most 5, since reaching the builtin is undefined.
__attribute__((noinline)) static int one_way(int x) {
  if (x > 5) __builtin_unreachable();
  return x + 1;
}

volatile double values[] = {0.0, -0.0, -2.0, INFINITY, NAN};
volatile int minus = -100;

int main(void) {
  for (int i = 0; i < 5; i++) identities(values[i]);
  extensions(minus, minus * 300, minus * 20000000);
  for (int i = 0; i < 4; i++) printf("%d\n", flag_read_later(i & 1, i & 2));
  printf("%d %d\n", previous_trip(-minus), one_way(minus));
}
