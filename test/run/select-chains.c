// A long chain of selects that keep a value from one iteration to the next. clang unrolls the inner loop, so the
// outer one holds more copies than the loop-copy coalescing joins, and the first select stays a conditional copy
// into the carried temp: the lanes in which it does not run must see the value of the iteration before.
#include <stdio.h>

enum { K = 32 };
int cond[2 * K][K], a[K][K], out[K];

__attribute__((noinline)) void last_taken(int c) {
  for (int k = 0; k < K; k++) {
    int res = 0;
    for (int j = 0; j < K; j++)
      for (int i = 0; i < 32; i++) {
        int next = a[i][j];
        res = c > cond[i + k][j] ? next : res;
      }
    out[k] = res;
  }
}

int main(void) {
  for (int j = 0; j < K; j++) {
    for (int i = 0; i < 2 * K; i++) cond[i][j] = i + j;
    for (int i = 0; i < K; i++) a[i][j] = i + 2 + (j & 3);
  }
  static const int limits[] = {5, 30, 64};
  for (unsigned n = 0; n < sizeof limits / sizeof *limits; n++) {
    last_taken(limits[n]);
    for (int k = 0; k < K; k++) printf("%d ", out[k]);
    printf("\n");
  }
  return 0;
}
