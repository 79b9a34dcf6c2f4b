// A loop whose vector piece ends in the two arms of a branch on a loop-invariant value: the arms' join holds only
// statements of the scalar piece after it, so the vector piece never enters it, and both arms must still reach the
// end of the strip. Here the branch comes from an early exit of an inner loop whose bound falls with the outer index.
#include <stdio.h>

#define NOINLINE __attribute__((noinline))
#define LENGTH 1100

int ia[LENGTH], ib[LENGTH], ix[LENGTH];

NOINLINE long triangle_with_exits(long n, long m, int k) {
  long s0 = 0;
  for (long j = 0; j < m; j++) {
    for (long i = n - 1; i >= 0; i--) {
      if (i > j + k) break;
      s0 += ia[i];
      if (ib[i] == k) break;
      ix[i] += ia[j];
    }
  }
  return s0;
}

NOINLINE long unsigned_triangle(long n, long m, unsigned k) {
  long s0 = 0;
  for (long j = 0; j < m; j++)
    for (long i = n - 1; i >= 0; i--) {
      if ((unsigned long)i > j + k) break;
      s0 += ia[i] * 3;
      if ((unsigned)ib[i] == k) break;
      ix[i] -= ia[j];
    }
  return s0;
}

static unsigned long state = 1;
static int small(void) {
  state = state * 6364136223846793005ul + 1442695040888963407ul;
  return (int)((state >> 17) % 9) - 4;
}

int main(void) {
  const long shapes[][3] = {{1, 1, 3}, {3, 30, 2}, {1000, 4, 0}, {64, 5, 0}, {LENGTH, 40, -3}, {17, 17, 1}};
  for (unsigned s = 0; s < sizeof shapes / sizeof shapes[0]; s++) {
    for (int i = 0; i < LENGTH; i++) ia[i] = small(), ib[i] = small(), ix[i] = small();
    long a = triangle_with_exits(shapes[s][0], shapes[s][1], (int)shapes[s][2]);
    long b = unsigned_triangle(shapes[s][0], shapes[s][1], (unsigned)shapes[s][2] & 7);
    unsigned long sum = 0;
    for (int i = 0; i < LENGTH; i++) sum = sum * 31 + (unsigned)ix[i];
    printf("%ld %ld %ld: %ld %ld %lx\n", shapes[s][0], shapes[s][1], shapes[s][2], a, b, sum);
  }
  return 0;
}
