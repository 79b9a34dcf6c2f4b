// Branches in vector loops that an outer loop repeats, once inlined: masked arms, arms under a branch that stays, and
// a branch that stays under a mask. The ways into the blocks of one loop must not outlast it.
#include <stdio.h>

int a[1000], b[1000], c[1000];

static void choose(int n, int flag) {
  for (int i = 0; i < n; i++) {
    if (flag > 2)
      a[i] = b[i] + 1;
    else
      a[i] = c[i] * 2;
    a[i] += 3;
  }
}

static void choose_under_mask(int n, int flag) {
  for (int i = 0; i < n; i++)
    if (b[i] > 1) {
      if (flag)
        a[i] = c[i];
      else
        a[i] = -c[i];
    }
}

static void nested(int n, int flag, int other) {
  for (int i = 0; i < n; i++) {
    if (flag) {
      if (other > 1)
        a[i] = b[i];
      else
        b[i] = 2;
    } else if (c[i] > 2) {
      a[i] = 5;
    }
    c[i] += a[i];
  }
}

int main(void) {
  long sum = 0;
  for (int round = 0; round < 4; round++) {
    for (int i = 0; i < 1000; i++) a[i] = i % 7, b[i] = i % 3 - 1, c[i] = i % 5;
    choose(999, round);
    choose_under_mask(997, round & 1);
    nested(777, round & 1, round);
    for (int i = 0; i < 1000; i++) sum = sum * 31 + a[i] + 7 * b[i] + 3 * c[i];
  }
  printf("%ld\n", sum);
}
