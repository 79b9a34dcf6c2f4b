// Stores in loops that may move in front of the loop or hand their value to a later load: at zero trips, where the
// loop reads the place before it stores, and where the stored value changes inside the loop.

#include <stdio.h>

#define APART __attribute__((noinline))

static int g[8];

// The store of an invariant value runs only if the loop does.
APART static void invariant(int* a, const int* b, int n, int v) {
  for (int i = 0; i < n; i++) {
    g[2] = v;
    a[i] = b[i] + g[2];
  }
}

// The first trip reads the old value.
APART static void read_first(int* a, int n, int v) {
  for (int i = 0; i < n; i++) {
    a[i] = g[3];
    g[3] = v;
  }
}

// The stored value is set again inside the loop.
APART static void defined_inside(int* a, int n, int v) {
  int w = v;
  for (int i = 0; i < n; i++) {
    g[4] = w;
    a[i] = g[4] + i;
    w = a[i];
  }
}

// The load takes the stored value, which changes before the place is stored again.
APART static int forwarded(int* a, int n, int e) {
  int s = 0;
  for (int i = 0; i < n; i++) {
    a[i] = e;
    int t = a[i];
    e = e + 1;
    a[i] = t * 2;
    s += a[i] + t;
  }
  return s + e;
}

int main(void) {
  int a[16] = {0}, b[16];
  for (int i = 0; i < 16; i++) b[i] = i;
  g[2] = 7;
  invariant(a, b, 0, 5);
  printf("%d ", g[2]);
  invariant(a, b, 16, 5);
  printf("%d %d ", g[2], a[15]);
  g[3] = 9;
  read_first(a, 0, 1);
  printf("%d ", g[3]);
  read_first(a, 4, 1);
  printf("%d %d %d ", g[3], a[0], a[1]);
  defined_inside(a, 5, 3);
  printf("%d %d ", g[4], a[4]);
  int sum = forwarded(a, 10, 3);
  printf("%d %d\n", sum, a[9]);
}
