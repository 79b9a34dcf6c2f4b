// A cast to a union type puts the value in the member of its type.
#include <stdio.h>

typedef union {
  unsigned long long whole;
  struct {
    unsigned low, high;
  } halves;
  double real;
} word;

__attribute__((noinline)) static unsigned high_of(word w) { return w.halves.high; }

static int calls;
__attribute__((noinline)) static double next(void) { return ++calls * 0.5; }

int main(void) {
  unsigned long long big = 0x1234567890abcdefULL;
  word w = (word)big;
  printf("%x %x\n", high_of((word)(big + 1)), w.halves.low);
  printf("%g %d\n", ((word)next()).real + ((word)next()).real, calls);
  return 0;
}
