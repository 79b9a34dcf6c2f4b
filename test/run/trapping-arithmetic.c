// Signed arithmetic that traps on overflow gives the usual results when nothing overflows, up to the limits.
// FLAGS: -ftrapv
#include <limits.h>
#include <stdio.h>

#define APART __attribute__((noinline))

#define OPERATIONS(type, name)                                                            \
  APART static type name##_sum(type a, type b) { return a + b; }                          \
  APART static type name##_difference(type a, type b) { return a - b; }                   \
  APART static type name##_product(type a, type b) { return a * b; }                      \
  APART static type name##_negation(type a) { return -a; }                                \
  static void show_##name(type a, type b) {                                               \
    printf(#name " %lld %lld: %lld %lld %lld %lld\n", (long long)a, (long long)b,         \
           (long long)name##_sum(a, b), (long long)name##_difference(a, b),               \
           (long long)name##_product(a, b), (long long)name##_negation(a));               \
  }

OPERATIONS(int, int)
OPERATIONS(long, long)
OPERATIONS(signed char, char)

// Counted loops whose sums stay in range; the vectoriser may not take them, but their results stay.
APART static long sum_of(const int* values, int count) {
  long sum = 0;
  for (int i = 0; i < count; i++) sum += values[i] * 3 - i;
  return sum;
}

APART static unsigned wrapped(unsigned a, unsigned b) { return a + b; }

int main(void) {
  show_int(INT_MAX - 1, 1);
  show_int(INT_MIN + 1, -1);
  show_int(46340, 46340);
  show_int(-46341, 46340);
  show_int(0, INT_MAX);
  show_long(LONG_MAX - 1, 1);
  show_long(LONG_MIN + 1, -1);
  show_long(3037000499L, 3037000499L);
  show_long(-3037000499L, 3037000499L);
  show_long(1L << 62, 1);
  show_char(127, -1);
  show_char(-128, 0);

  int values[100];
  for (int i = 0; i < 100; i++) values[i] = (i * 7919) % 1000 - 500;
  printf("%ld\n", sum_of(values, 100));
  // Unsigned arithmetic wraps and never traps.
  printf("%u\n", wrapped(UINT_MAX, 2));
  return 0;
}
