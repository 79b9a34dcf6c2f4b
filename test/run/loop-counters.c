// Counters that wrap, jump, run backwards or are read late, and the values and addresses that are computed from them.
#include <limits.h>
#include <stdio.h>

// Each routine exercises one shape of loop, and main prints what it returns. The arrays a, b and m
// are shared: strides rewrites them on each round with the next n and k, and checksum,
// stepped_twice and walked then only read them, so their order within the printf does not matter.
#define NOINLINE __attribute__((noinline))

long a[64], b[64], m[8][8];
struct { char tag; short weight[20]; double value[20]; } record;

NOINLINE long checksum(void) {
  unsigned long sum = 0;
  for (int i = 0; i < 64; i++) sum = sum * 31 + a[i] + 3 * b[i] + m[i / 8][i % 8];
  return sum;
}

// k must be positive, since the third loop steps by it.
NOINLINE void strides(long n, long k) {
  for (long i = 0; i < n; i++) a[2 * i + 1] = b[i + k] + 4 * i + 3;
  for (long i = n; i > 0; i -= 3) b[n - i] = a[i] - i * k;
  for (long i = 0; i <= n; i += k) a[i] += a[i + 1] + a[i + 2];
  for (long j = 0; j < 8; j++)
    for (long i = j; i < 8; i++) m[i][j] = m[j][i] + a[i * k + j] + i;
}

NOINLINE long stepped_twice(long n) {
  long i = 0, sum = 0;
  while (i < n) {
    // old uses i before the possible skip and late uses it after: with i = 1 and a[1] odd, old is
    // 9, i becomes 3 and late is 9.
    long old = 8 * i + 1;
    if (a[i] & 1) i += 2;
    sum += old + b[i];
    long late = 3 * i;
    i++;
    sum += a[late % 64] + b[late / 2] + late;
  }
  return sum + i;
}

NOINLINE long walked(const long* p, const long* end) {
  long sum = 0;
  const long* previous = p;
  // previous trails p by one element but equals it on the first pass. For 5, 7 the sum is (5 - 10)
  // + (7 - 10) = -8, and the final difference adds 1, or 0 for an empty range.
  for (; p != end; previous = p++) sum += *p - 2 * *previous;
  return sum + (end - previous);
}

NOINLINE double members(int n) {
  short local[20];
  double sum = 0;
  // local is filled from its end, and n may be at most 20.
  for (int i = 0; i < n; i++) record.weight[i] = i * 1000, record.value[i] = i, local[n - 1 - i] = -i;
  for (long i = 0; i < n; i++) sum += record.weight[i] * record.value[i] + local[i];
  return sum;
}

// The difference between the counter and its bound overflows.
NOINLINE long far_bound(long from, long bound) {
  long count = 0;
  for (long i = from; i < from + 6; i++) count += (i < bound) + 2 * (2 * i + 1 >= bound);
  // From -3 to LONG_MAX the count starts at 6 and the break ends it at 41; from 2 to LONG_MIN this
  // loop never runs and 12 is returned.
  for (long i = from; i < bound; i++)
    if (++count > 40) break;
  return count;
}

NOINLINE unsigned long wrapping(unsigned from, long wide) {
  unsigned long sum = 0;
  for (unsigned u = from; u != 4; u++) sum = sum * 3 + u;
  for (long i = wide; i < wide + 6; i++) sum = sum * 3 + (long)(int)i + (unsigned)i;
  // The low 32 bits turn negative after INT_MAX, so starting at INT_MAX - 2 gives three passes.
  for (long i = wide; (int)i > 0; i++) sum++;
  return sum;
}

NOINLINE int up_to_the_largest(unsigned n) {
  int count = 0;
  // With n = UINT_MAX the condition always holds and u wraps to 0, so only the break ends the
  // loop, at 9.
  for (unsigned u = n - 2; u <= n; u++)
    if (++count == 9) break;
  return count;
}

NOINLINE int constant_bounds(void) {
  int count = 0;
  unsigned u = UINT_MAX - 2;
  do count++;
  while (u++ <= UINT_MAX && count < 9);
  long i = 0;
  do count += i;
  while (++i <= 10);
  do count += 2;
  while (--i > 5);
  // 9 from the first loop, 55 from the second and 12 from the third make 76.
  return count;
}

NOINLINE long shifted(long n) {
  unsigned long sum = 0;
  for (unsigned long i = 0; i < n; i++) sum += (i << 32) + (i << 40);
  return sum;
}

// Neither routine is a plain copy or negation: -0.0 + 0.0 and 0.0 - 0.0 are both +0.0.
NOINLINE double plus_zero(double x) { return x + 0.0; }
NOINLINE double from_zero(double x) { return 0.0 - x; }

int main(void) {
  for (int i = 0; i < 64; i++) a[i] = i * i, b[i] = 100 - i;
  for (long n = 0; n < 25; n += 6) {
    strides(n, 1 + n / 6);
    printf("%ld %ld %ld\n", checksum(), stepped_twice(n), walked(a, a + n));
  }
  printf("%g\n", members(20));
  printf("%ld %ld\n", far_bound(-3, LONG_MAX), far_bound(2, LONG_MIN));
  printf("%lu\n", wrapping(UINT_MAX - 3, INT_MAX - 2));
  printf("%d %d %d\n", up_to_the_largest(10), up_to_the_largest(UINT_MAX), constant_bounds());
  printf("%ld %g %g\n", shifted(5), plus_zero(-0.0), from_zero(0.0));
}
