// Signed 64-bit counters tested inside their loops against bounds so far from them that counter minus bound does not
// fit in 64 bits: an ordered test must stay a test of the counter, not of that difference against zero.
#include <stdio.h>

#define APART __attribute__((noinline))

APART static int below(long start, long step, long bound, int n) {
  int count = 0;
  long i = start;
  for (int k = 0; k < n; k++, i += step) count += (i < bound) + 2 * (i >= bound - step);
  return count;
}

APART static int above(long start, long step, long bound, int n) {
  int count = 0;
  long i = start;
  for (int k = 0; k < n; k++, i -= step)
    if (i > bound) count++;
  return count;
}

int main(void) {
  const long quarter = 1L << 61;
  printf("%d\n", below(-2 * quarter, quarter, 2 * quarter + 1, 6));
  printf("%d\n", above(2 * quarter, quarter, -2 * quarter - 1, 7));
  printf("%d\n", below(0, 3, 100, 50));
  printf("%d\n", above(7, 2, -30, 30));
  return 0;
}
