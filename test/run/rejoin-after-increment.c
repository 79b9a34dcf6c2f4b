// A switch inside a loop: the path of one case rejoins the loop's tail, whose increment of the index is already
// scheduled. The code joined after that path must not replace the index before the path's own store has read it.
#include <stdio.h>

#define NOINLINE __attribute__((noinline))

signed char ga[8] = {1, 2, 3, 4, 5, 6, 7, 8}, gb[8] = {10, 20, 30, 40, 50, 60, 70, 80}, gx[8], gy[8];
long total;

NOINLINE void step(long n, int k) {
  long s = 0;
  for (long i = 0; i < n; i++) {
    switch (k) {
      case 0: gx[i] = ga[i]; break;
      case 2: gy[i] = gx[i];
      default: s += gb[i];
    }
    gx[i] = k & 1 ? ga[i] : gb[i];
  }
  total += s;
}

int main(void) {
  for (int k = 0; k < 4; k++) {
    step(k + 2, k);
    for (int i = 0; i < 8; i++) printf("%d %d ", gx[i], gy[i]);
    printf("%ld\n", total);
  }
  return 0;
}
