// Loads that a later store or call may make stale, also where the stale load only feeds a store to another place
// that the later store must follow.

#include <stdio.h>

#define APART __attribute__((noinline))

volatile int flag;

APART static void bump(int* p) { p[1] += 7; }

// The first load of a[i + 1] feeds a store to a[i]; a store through r may still write a[i + 1].
APART static int behind_a_store(int* a, int* r, int i) {
  int t = a[i + 1];
  a[i] = t;
  *r = 5;
  return a[i + 1] + t;
}

APART static int across_a_call(int* a) {
  int x = a[1];
  bump(a);
  return a[1] - x;
}

// Volatile accesses stay in their order; the ordinary load around them may be shared.
APART static int volatiles(const int* a) {
  flag = a[0];
  int y = flag;
  flag = y + 1;
  return flag + a[0];
}

APART static int overlapping(int* a, int* b, int n) {
  int s = 0;
  for (int i = 0; i < n; ++i) {
    int u = a[i];
    b[i] = u * 2;
    a[i + 1] = u + b[i];
    s += a[i] + b[i] + a[i + 1];
  }
  return s;
}

int main(void) {
  int a[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  int b[16] = {0};
  printf("%d %d\n", behind_a_store(a, &a[3], 2), behind_a_store(a, &a[9], 2));
  printf("%d %d\n", across_a_call(a), volatiles(a));
  printf("%d %d\n", overlapping(a, a + 1, 10), overlapping(a, b, 10));
  for (int i = 0; i < 16; ++i) printf("%d ", a[i] + b[i]);
  printf("\n");
  return 0;
}
