// A return block that holds inline assembly is not copied into the blocks that fall into it: a label in its text
// would then be defined twice.
#include <stdio.h>

volatile int seen_large, seen_small;

__attribute__((noinline)) int f(int x) {
  int r;
  if (x > 5) {
    seen_large = x;
    r = x * 3;
  } else {
    seen_small = x;
    r = x + 7;
  }
#ifdef __qx__
  __asm__ volatile("end_of_f: or %%s0,0,%%s0" ::: "memory");
#else
  __asm__ volatile("end_of_f:" ::: "memory");
#endif
  return r;
}

int main(void) { printf("%d %d %d %d\n", f(7), f(1), seen_large, seen_small); }
