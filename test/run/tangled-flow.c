// Loops with several entries, and paths that leave and rejoin a long run of slow and quick operations.
#include <stdio.h>

#define NOINLINE __attribute__((noinline))

long cells[16];
volatile long seven = 7;

NOINLINE long twice(long x) { return 2 * x; }

// An odd n enters at the second block and skips the first update of a. With n = 1, a = 7, b = 11
// and zeroed cells, b becomes 12 / 3 = 4 and the result is -3.
NOINLINE long two_entries(long n, long a, long b) {
  if (n & 1) goto second;
first:
  a = a * 3 % 1009 + b;
  if (--n <= 0) return a - b;
second:
  b = (b ^ a) / 3 + cells[n & 15];
  if (--n > 0) goto first;
  return b - a;
}

NOINLINE long three_states(long n, long x) {
  long y = 1, z = 2;
  switch (n % 3) {
    case 1: goto green;
    case 2: goto blue;
  }
red:
  x = x / 2 + y;
  if (n-- < 0) return x + z;
  if (x & 1) goto blue;
green:
  y = twice(y + z) % 97;
  if (n-- < 0) return y - x;
  if (y & 2) goto red;
blue:
  z = (z * 5 + x) % 89;
  cells[z & 15] += y & 7;
  if (n-- < 0) return z * y;
  if (z & 4) goto green;
  goto red;
}

// The rare arms come back in while a division from above, or from below, is still running.
NOINLINE long rejoined(long n, long d) {
  long sum = 0, carried = 5;
  double real = 1;
  for (long i = 0; i < n; i++) {
    // old is read before the rare arm can overwrite the same cell, while the sum below reads the
    // cell afterwards. d must be neither 0 nor -1, as both it and d + 1 divide.
    long q = (i * 1000 + carried) / d, old = cells[i & 15];
    if (__builtin_expect(i % 5 == 3, 0)) carried = twice(q) & 63, cells[i & 15] = i;
    long r = (carried + 90000) / (d + 1);
    cells[(i + 1) & 15] = (old + carried) & 255;
    if (__builtin_expect(old & 8, 0)) real += r, q = -q;
    sum += q + r + cells[i & 15];
    if (__builtin_expect(sum > 4000000, 0)) break;
    carried += (long)(real / 4) & 3;
  }
  return sum + carried;
}

// The switch jumps into the loop body to do the remainder first: n = 38 gives 10 rounds, one of 2
// steps and nine of 4. n must be positive, because the body runs before rounds is tested.
NOINLINE long unrolled_by_hand(long n) {
  long sum = 0, i = 0, rounds = (n + 3) / 4;
  switch (n % 4) {
    case 0: do { sum += cells[i++ & 15] * 2;
    case 3:      sum ^= cells[i++ & 15];
    case 2:      sum -= cells[i++ & 15] / 3;
    case 1:      sum += i++;
            } while (--rounds > 0);
  }
  return sum;
}

int main(void) {
  for (long n = 1; n < 400; n += 37) {
    // The functions share cells, so each result depends on the calls before it; separate
    // statements fix their order.
    printf("%ld", two_entries(n, seven, 11));
    printf(" %ld", three_states(n, seven));
    printf(" %ld", rejoined(n, seven));
    printf(" %ld\n", unrolled_by_hand(n));
  }
  return 0;
}
