// Constants at the edges of each kind of immediate, stored, passed and used as operands.
#include <math.h>
#include <stdio.h>

// Puts each edge constant through a store, a printf argument, and arithmetic, masking, division
// and comparison against a volatile seed, then prints negative zeros that pass through variables
// and a call, where a lost sign would show.
#define NOINLINE __attribute__((noinline))
#define EDGES(X)                                                                                        \
  X(63) X(64) X(127) X(128) X(-64) X(-65) X(64u) X(127u) X(0x7fffffff) X(0x80000000u) X(0xffffffffu)    \
  X(-0x80000000L) X(-0x80000001L) X(0x100000000L) X(0x7fffffff80000000L) X(0x7fffffffffffffffL)         \
  X(0x8000000000000000UL) X(0xffffffff00000000UL) X(0xffffffffffffffc0UL) X(0x123456789abcdef0L)

volatile unsigned long seed = 0x0f1e2d3c4b5a6978, sink;

NOINLINE long double copy(long double x) {
  long double y = x;
  return seed ? y : 1;
}

int main(void) {
// In sink < c both sides become unsigned long: for -64 each is 0xffffffffffffffc0, so it prints 0.
#define SHOW(c) \
  sink = c;     \
  printf("%lx %lx %lx %lx %lx %lx %d\n", sink, (unsigned long)c, seed + c, c - seed, seed & c, seed / c, sink < c);
  EDGES(SHOW)

  volatile float f = -0.0f;
  volatile double d = -0.0;
  printf("%g %g %Lg %Lg %Lg\n", f, d, copy(-0.0L), copy(0.0L), copy(-1.5L));
  printf("%g %g %d\n", f * 2.5f, d + -0.0, !!signbit(copy(-0.0L)));
}
