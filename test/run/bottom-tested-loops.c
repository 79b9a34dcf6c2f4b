// Loops that test at their bottom from a start that is not known: each runs its body once before its first test,
// however the counter then compares with its bound, and wraps only where the program's own counter does.
#include <limits.h>
#include <stdio.h>

// Each routine counts its trips in `trips`, touches the shared array `a` through a masked index,
// and returns trips times 1000 plus the low byte of the final counter, so a lost trip and a wrong
// exit value both show. `main` runs them over tables of start and bound, many at the edges of
// their type. What they leave in `a` feeds `searching` and, at the end, one checksum.
#define NOINLINE __attribute__((noinline))

long a[64];

NOINLINE long rising(long i, long n) {
  long trips = 0;
  do a[trips & 63] += 3, trips++;
  while (++i < n);
  return trips * 1000 + (i & 0xff);
}

NOINLINE long rising_to(int i, int n) {
  long trips = 0;
  // Testing `i <= n - 1` before `i++` keeps the counter from passing INT_MAX: from INT_MAX - 2
  // with that bound it makes three trips and returns 3255.
  do a[trips & 63] += 5, trips++;
  while (i <= n - 1 && i++ <= n && trips < 100);
  return trips * 1000 + (i & 0xff);
}

NOINLINE long falling(long i, long n) {
  long trips = 0;
  do a[trips & 63] -= 7, trips++;
  while (--i >= n);
  return trips * 1000 + (i & 0xff);
}

NOINLINE long unsigned_wrap(unsigned i, unsigned n) {
  long trips = 0;
  // Starting from 0 the decrement wraps to UINT_MAX, so with a bound of 0 only the trip limit ends
  // the loop, giving 100156.
  do a[trips & 63] ^= i, trips++;
  while (--i > n && trips < 100);
  return trips * 1000 + (i & 0xff);
}

NOINLINE long searching(long i, long key) {
  do
    if (a[i & 63] == key) break;
  while (++i < 200);
  return i;
}

NOINLINE long by_two(long i, long n) {
  long trips = 0;
  do trips++;
  while ((i += 2) < n - 1);
  return trips * 1000 + (i & 0xff);
}

int main(void) {
  static const long starts[][2] = {
      {0, 10}, {9, 10}, {10, 10}, {20, 10}, {-5, -3}, {LONG_MAX - 4, LONG_MAX - 1}, {LONG_MIN + 1, LONG_MIN + 4}};
  unsigned long sum = 0;
  for (unsigned k = 0; k < sizeof starts / sizeof starts[0]; k++) {
    long i = starts[k][0], n = starts[k][1];
    // The declarators run in order, so `searching` sees what `rising` and `falling` have just
    // stored.
    const long up = rising(i, n), down = falling(n, i), twos = by_two(i, n), found = searching(i & 63, 3 * k);
    printf("%ld %ld: %ld %ld %ld %ld\n", i, n, up, down, twos, found);
  }
  static const int int_starts[][2] = {
      {0, 5}, {5, 5}, {6, 5}, {INT_MAX - 2, INT_MAX}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN + 1}};
  for (unsigned k = 0; k < sizeof int_starts / sizeof int_starts[0]; k++)
    printf("%d %d: %ld\n", int_starts[k][0], int_starts[k][1], rising_to(int_starts[k][0], int_starts[k][1]));
  static const unsigned unsigned_starts[][2] = {{5, 2}, {0, 0}, {1, 0}, {0, UINT_MAX - 1}, {3, 3}};
  for (unsigned k = 0; k < sizeof unsigned_starts / sizeof unsigned_starts[0]; k++)
    printf("%u %u: %ld\n", unsigned_starts[k][0], unsigned_starts[k][1],
           unsigned_wrap(unsigned_starts[k][0], unsigned_starts[k][1]));
  for (int i = 0; i < 64; i++) sum = sum * 31 + a[i];
  printf("%lu\n", sum);
  return 0;
}
