// A variable-length array declared in a loop's body gives its room back at the end of each iteration: the stack
// pointer saved before it is restored, and the next one starts where it started.
#include <stdio.h>

static int use(volatile char *p, int n) {
  int s = 0;
  for (int i = 0; i < n; i += 97) {
    p[i] = (char)i;
    s += p[i];
  }
  return s;
}

int main(void) {
  long total = 0;
  char *first = 0;
  int moved = 0;
  for (int k = 0; k < 20000; ++k) {
    int n = 5000 + (k % 7);
    char buf[n];
    if (!first) first = buf;
    moved += buf != first;
    total += use(buf, n);
  }
  printf("%ld %d\n", total, moved);
  return 0;
}
