// A switch in a loop that runs backwards, vectorised with packed halves: the masks of its cases outnumber the mask
// registers, and a half taken out of a pair must be spilled as one mask, not over its neighbour's slot.
#include <stdio.h>

#define LENGTH 1100
static unsigned long state = 1;
static int small(void) {
  state = state * 6364136223846793005ul + 1442695040888963407ul;
  return (int)((state >> 17) % 9) - 4;
}
double results[1];
int ia[LENGTH], ib[LENGTH], ic[LENGTH], ix[LENGTH], iy[LENGTH], iz[LENGTH];

__attribute__((noinline)) void cases(long n, int k) {
  long s0 = 0;
  for (long i = n - 1; i >= 0; i--) {
    switch (ia[i] + k) {
      case 1: ix[i] = -ix[i]; break;
      case 3: ix[i] += ia[i];
      case 4: ix[i] = ia[i] + ib[i]; break;
      case 5: continue;
    }
    iz[i] += 1;
  }
  results[0] += s0;
}

int main(void) {
  for (int i = 0; i < LENGTH; i++) ia[i] = small(), ib[i] = small(), ic[i] = small();
  static const long lengths[] = {0, 2, 3, 7, 257};
  for (int k = 0; k < 4; k++)
    for (unsigned t = 0; t < sizeof lengths / sizeof *lengths; t++) {
      for (int i = 0; i < LENGTH; i++) ix[i] = ic[i], iy[i] = ib[i], iz[i] = ia[i];
      cases(lengths[t], k);
      unsigned long hash = 0;
      for (int i = 0; i < LENGTH; i++) hash = (hash * 31 + (unsigned)ix[i]) * 31 + (unsigned)iz[i];
      printf("k = %d, n = %ld: %lx\n", k, lengths[t], hash);
    }
  return 0;
}
