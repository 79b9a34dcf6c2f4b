// A thread-local address is computed by a call, also in a routine that makes no other.
#include <stdio.h>

#define NOINLINE __attribute__((noinline))

_Thread_local long counter = 5;
static _Thread_local int zeros[100];
_Thread_local struct {
  char tag;
  double weight[3];
} record = {'r', {1.5, 2.5, 3.5}};

// Its variables lie at the bottom of its frame, where a callee saves registers.
NOINLINE long leaf(long a, long b, long c) {
  volatile long locals[24];
  for (int i = 0; i < 24; i++) locals[i] = a + i;
  long sum = a * b + (counter += c) * (b - c);
  for (int i = 0; i < 24; i++) sum += locals[i] * ++zeros[i * 4];
  return sum + b;
}

int main(void) {
  printf("%ld\n", leaf(2, 3, 4));
  printf("%ld\n", leaf(5, 6, 7));
  record.weight[2] += record.weight[1];
  printf("%ld %d %d %c %g\n", counter, zeros[4], zeros[99], record.tag, record.weight[2]);
}
