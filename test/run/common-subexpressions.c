// What looks like a repeated value but is not, and constants that must not be folded away.
// QX-FLAGS: -fno-fast-math -fcse-after-vectorization

#include <stdio.h>

#define APART __attribute__((noinline))

APART static void zeros(double x, double big) {
  double zero = 0, minus_zero = -zero;
  printf("%g %g %g %g %g\n", x + zero, zero - x * x, x + minus_zero, minus_zero + minus_zero, x - minus_zero);
  printf("%g %d\n", x * zero, big * big * zero != big * big * zero);
}

// Rounded twice, the tie goes to even.
APART static float narrowed(long double x) {
  double d = x;
  return d;
}

APART static int narrow_store(signed char* p, unsigned short* q, int x) {
  *p = x;
  int first = *p;
  *q = x;
  return first + *q + *(signed char*)q;
}

// Each sum wraps at 32 bits before it is widened.
APART static unsigned long wrapped(unsigned x) {
  unsigned y = x + 16, z = y + 0x7fffffff;
  return (unsigned long)y + 1 + (z + 0x7fffffff);
}

APART static long shifts(void) {
  int negative = -64, three = 3;
  unsigned long all = -1;
  return (negative >> three) + ((unsigned)negative >> three) + ((long)all >> three) + (all >> 60);
}

struct pair {
  long first, second;
};

// The two fields are one word.
APART static long overlapping(struct pair* p) {
  struct pair* q = (struct pair*)&p->second;
  long before = p->second;
  q->first = before + 1;
  return before * 100 + p->second;
}

APART static long rotated(long a, long b, long c, int n) {
  while (n--) {
    long old = a;
    a = b;
    b = c + old;
    c = old;
  }
  return a * 10000 + b * 100 + c;
}

int main(void) {
  zeros(-0.0, 1e300);
  printf("%a\n", narrowed(1 + 0x1p-24L + 0x1p-60L));
  signed char byte;
  unsigned short half;
  printf("%d %lu %ld\n", narrow_store(&byte, &half, 0x1f3f4), wrapped(0xfffffff8), shifts());
  struct pair pairs[2] = {{1, 2}, {3, 4}};
  printf("%ld %ld\n", overlapping(pairs), rotated(1, 2, 3, 5));
}
