// Loads that a store may have changed must be read again, even when the store that might change them stands behind
// another store in the block, and calls and volatile accesses keep what they must of the order.

#include <stdio.h>

#define APART __attribute__((noinline))

// a[0] is copied to a[5] before a[i] is written: when i is 0 the second read of a[0] sees 7.
APART static int behind_a_store(int* a, int i) {
  int t = a[0];
  a[5] = t;
  a[i] = 7;
  return a[0] * 100 + t;
}

// The same with a store of a value read from the place the last store may hit.
APART static long behind_a_chain(long* a, long* b, int i) {
  long t = a[1];
  b[2] = t + 1;
  b[3] = b[2] * 2;
  a[i] = -5;
  return a[1] + b[2] + b[3] + t;
}

static int global_counter;
APART static void bump(void) { global_counter += 3; }

// A call that may write memory is read past again; one of a routine without effects is not an obstacle.
APART static int across_calls(int* p) {
  int before = global_counter + *p;
  bump();
  int after = global_counter + *p;
  int pure = __builtin_abs(*p) + __builtin_abs(*p);
  return before * 10000 + after * 100 + pure;
}

static volatile int device[4];

// Each volatile access happens, in the order that the source gives.
APART static int volatile_order(int x) {
  device[0] = x;
  int a = device[0];
  device[1] = a + 1;
  int b = device[1];
  int c = device[0];
  return a * 10000 + b * 100 + c;
}

int main(void) {
  int a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  int b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  printf("%d %d\n", behind_a_store(a, 0), behind_a_store(b, 3));
  long c[4] = {10, 20, 30, 40}, d[4] = {0};
  long first = behind_a_chain(c, d, 1);
  printf("%ld %ld\n", first, behind_a_chain(c, c, 2));
  int q = -4;
  global_counter = 1;
  printf("%d\n", across_calls(&q));
  int order = volatile_order(5);
  printf("%d %d %d\n", order, device[0], device[1]);
}
