// Atomic updates that the atomic library has no routine for: minimum and maximum, signed and unsigned, and sums of
// floating-point values. Each gives the old value and leaves the new one. (C++, as qxc takes none of these.)
#include <stdio.h>

static long longs[3] = {5, -8, 40};
static unsigned char bytes[2] = {200, 7};
static unsigned short halves[2] = {60000, 3};
static double doubles[2] = {1.5, -0.25};
static float floats[2] = {2.0f, 0.5f};

int main(void) {
  for (int i = 0; i < 3; i++) {
    long before_max = __atomic_fetch_max(&longs[i], 9, __ATOMIC_SEQ_CST);
    long before_min = __atomic_fetch_min(&longs[i], -3 + i, __ATOMIC_RELAXED);
    printf("long %ld %ld -> %ld\n", before_max, before_min, longs[i]);
  }
  for (int i = 0; i < 2; i++) {
    unsigned before = __atomic_fetch_max(&bytes[i], (unsigned char)150, __ATOMIC_ACQ_REL);
    unsigned after_min = __atomic_fetch_min(&halves[i], (unsigned short)40000, __ATOMIC_SEQ_CST);
    printf("unsigned %u -> %u, %u -> %u\n", before, bytes[i], after_min, halves[i]);
  }
  double sum = 0;
  for (int i = 0; i < 2; i++) {
    double before = __atomic_fetch_add(&doubles[i], 2.25, __ATOMIC_SEQ_CST);
    float fbefore = __atomic_fetch_sub(&floats[i], 0.75f, __ATOMIC_SEQ_CST);
    sum += before + fbefore;
    printf("floating %g -> %g, %g -> %g\n", before, doubles[i], fbefore, floats[i]);
  }
  printf("sum %g\n", sum);
  return 0;
}
