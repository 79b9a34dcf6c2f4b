// Counters that step through storage whose address waits for the frame's layout: an argument passed on the stack
// and a local array. Their addresses stay symbols of their own in the counters' sums.
#include <stdio.h>

#define NOINLINE __attribute__((noinline))

struct big {
  long v[8];
};

NOINLINE long on_stack(long a0, long a1, long a2, long a3, long a4, long a5, long a6, long a7, long a8, struct big b,
                       long n) {
  long sum = a0 + a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8;
  for (long i = 0; i < n; i++) sum += b.v[i] * (i + 1);
  return sum;
}

NOINLINE long in_frame(long n) {
  long a[16];
  for (long i = 0; i < n; i++) a[i] = i * 3;
  long sum = 0;
  for (long i = 0; i < n; i++) sum += a[i] ^ i;
  return sum;
}

int main(void) {
  struct big b = {{1, 2, 3, 4, 5, 6, 7, 8}};
  printf("%ld %ld\n", on_stack(1, 2, 3, 4, 5, 6, 7, 8, 9, b, 8), in_frame(16));
  return 0;
}
