// The tail comes after the inner branch of the first arm on every path, and the other arm reaches it too. Its mask
// joins the ways of both arms, the inner branch's else edge among them, which needs a way of its own.
#include <stdio.h>

int a[1000], b[1000], f[1000], x[1000], y[1000], z[1000];

__attribute__((noinline)) void shared_tail(int n) {
  for (int i = 0; i < n; i++) {
    if (x[i] > 0) {
      if (y[i] > 0) a[i] = 1;
    } else {
      if (z[i] > 0) goto tail;
      b[i] = 2;
      continue;
    }
  tail:
    f[i] = 3;
  }
}

int main(void) {
  for (int i = 0; i < 1000; i++) x[i] = i % 3 - 1, y[i] = i % 5 - 2, z[i] = i % 7 - 3;
  shared_tail(999);
  long sum = 0;
  for (int i = 0; i < 1000; i++) sum = sum * 31 + a[i] + 3 * b[i] + 5 * f[i];
  printf("%ld\n", sum);
}
