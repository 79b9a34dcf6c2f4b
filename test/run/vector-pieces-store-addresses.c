// A loop that is divided into vector and scalar pieces passes to a vector piece the addresses that a scalar piece
// computes for its stores, and not only the values that it stores.
#include <stdio.h>

enum { ROWS = 8, WIDTH = 8 };

static signed char bytes[ROWS * WIDTH];

__attribute__((noinline)) static long widen_rows(int bias) {
  int out[ROWS * WIDTH];
  for (int i = 0; i < ROWS; ++i) {
    out[i * WIDTH] = bytes[i * WIDTH] + bias;
    out[i * WIDTH + 1] = bytes[i * WIDTH + 1] - 2 * bias;
    out[i * WIDTH + 2] = bytes[i * WIDTH + 2] + 3;
    out[i * WIDTH + 3] = bytes[i * WIDTH + 3] * 4;
    out[i * WIDTH + 4] = bytes[i * WIDTH + 4] + 5;
    out[i * WIDTH + 5] = bytes[i * WIDTH + 5] - 6;
    out[i * WIDTH + 6] = bytes[i * WIDTH + 6] + bias * bias;
    out[i * WIDTH + 7] = bytes[i * WIDTH + 7] ^ 8;
  }
  long sum = 0;
  for (int k = 0; k < ROWS * WIDTH; ++k) sum += (long)out[k] * (k + 1);
  return sum;
}

int main(void) {
  for (int k = 0; k < ROWS * WIDTH; ++k) bytes[k] = (signed char)(k * 13 - 200);
  printf("%ld %ld\n", widen_rows(1), widen_rows(-7));
  return 0;
}
