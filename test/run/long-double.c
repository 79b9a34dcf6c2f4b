// Quadruple precision in calls, records and conversions. Every value is exact in 64 bits of fraction.
// QX-FLAGS: -fno-fast-math
#include <math.h>
#include <stdio.h>

// Sends long double values through calls kept out of line, mixed with integers and narrower floats
// or inside a struct, and prints them converted to other types. The volatile arrays make the
// conversions happen at run time.
#define APART __attribute__((noinline))
struct tagged { char tag; long double value; };

APART static long double mix(int a, long double x, float b, long double y, long c, long double z, int d, long double w) {
  return a * x + b * y - c * z + d / w;
}
APART static struct tagged negated(struct tagged t) { return (struct tagged){t.tag + 1, -t.value}; }
APART static long double same(long double x) { return x; }

volatile long double samples[] = {0.0L, -0.0L, 2.75L, -2.75L, 0x1p53L + 1, 0x1p62L - 0.5L, -0x1p62L + 0.5L};
// Two of these need rounding as double: 2^63 + 1025 goes up to 2^63 + 2048, and 2^53 + 3, a tie,
// goes to the even neighbour 2^53 + 4. long double holds both exactly.
volatile unsigned long large[] = {1UL << 63, -1UL, (1UL << 63) + 1025, 0x20000000000003};

int main(void) {
  printf("%.6Lf\n", mix(2, 1.5L, 0.25f, 8, 3, 0x1p40L + 0.5L, 7, 4));
  for (unsigned i = 0; i < sizeof samples / sizeof *samples; i++) {
    long double x = same(samples[i]);
    struct tagged t = negated((struct tagged){i, x});
    printf("%d %.2Lf %.2Lf %ld %a %a %d %d\n", t.tag, t.value, fabsl(x), (long)x, (double)x, (float)x, !!signbit(x), !!isinf(x));
  }
  for (unsigned i = 0; i < sizeof large / sizeof *large; i++) {
    long double x = large[i];
    printf("%.1Lf %lu %a %.1Lf\n", x, (unsigned long)x, (double)large[i], (long double)(long)large[i]);
  }
  // One more than LONG_MAX, yet in range for unsigned long.
  volatile double limit = 0x1p63;
  printf("%lu\n", (unsigned long)limit);
  return 0;
}
