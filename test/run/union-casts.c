// A cast to a union type puts the value in the member of its type; so does passing a value to a parameter of a
// transparent union.
#include <stdio.h>

typedef union {
  unsigned long long whole;
  struct {
    unsigned low, high;
  } halves;
  double real;
} word;

__attribute__((noinline)) static unsigned high_of(word w) { return w.halves.high; }

typedef union {
  const unsigned *one;
  const word *whole;
} either __attribute__((__transparent_union__));

__attribute__((noinline)) static unsigned first_of(either e) { return *e.one; }

static int calls;
__attribute__((noinline)) static double next(void) { return ++calls * 0.5; }

int main(void) {
  unsigned long long big = 0x1234567890abcdefULL;
  word w = (word)big;
  printf("%x %x\n", high_of((word)(big + 1)), w.halves.low);
  printf("%g %d\n", ((word)next()).real + ((word)next()).real, calls);
  printf("%x %x\n", first_of(&w.halves.high), first_of(&w));
  return 0;
}
