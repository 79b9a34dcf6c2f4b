// Reductions into memory over one strip whose mask may leave no lane active: the result is then the start value,
// whatever a reduction instruction writes when it has no lane to combine.
#include <stdio.h>

enum { LANES = 7 };
int flag[LANES + 1];
int total;
unsigned long any, all;

__attribute__((noinline)) void reduce(void) {
  for (long i = 1; i <= LANES; i++)
    if (flag[i] != 0) total += (int)i, any |= 1ul << i, all &= ~(1ul << i);
}

int main(void) {
  for (int set = 0; set <= LANES; set += 3) {
    if (set) flag[set] = 1;
    total = 5, any = 0x100, all = -1;
    reduce();
    printf("%d %lx %lx\n", total, any, all);
  }
}
