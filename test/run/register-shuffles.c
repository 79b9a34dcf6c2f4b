// Values that must change places: rings of copies at the end of a loop and before a call, with and without a free
// register to break them, and loads that are cheaper to repeat than to spill, unless memory has changed.
#include <stdio.h>

#define NOINLINE __attribute__((noinline))
#define TIMES8(X, n) X(n##0) X(n##1) X(n##2) X(n##3) X(n##4) X(n##5) X(n##6) X(n##7)
#define TIMES64(X) TIMES8(X, 1) TIMES8(X, 2) TIMES8(X, 3) TIMES8(X, 4) TIMES8(X, 5) TIMES8(X, 6) TIMES8(X, 7) TIMES8(X, 8)
#define LOAD(i) unsigned long v##i = cells[i];
#define PASS_ON(i) swap = v##i, v##i = carried, carried = swap;
#define ADD_UP(i) total += v##i;
#define HASH(i) total = total * 31 + v##i;

unsigned long cells[100];
volatile int rounds = 5;

NOINLINE unsigned long ring(int n) {
  unsigned long carried = 1, swap, total = 0;
  TIMES64(LOAD)
  while (n--) {
    TIMES64(PASS_ON)
  }
  TIMES64(HASH)
  return total;
}

NOINLINE unsigned long overwritten(unsigned long *cell) {
  unsigned long total = 0;
  TIMES64(LOAD)
  TIMES64(ADD_UP)
  for (int i = 0; i < 8; i++) cell[10 * i] = total;
  TIMES64(HASH)
  return total;
}

NOINLINE long mix(long a, long double b, long c, long d, long double e) { return a + 3 * b + 5 * c + 7 * d + 11 * e; }
NOINLINE long halves_in_the_way(long a, long b, long c, long d, long double e, long f, long g) {
  return mix(g, e, a, f, e + b) + mix(c, d, c, c, e);
}

int main(void) {
  for (int i = 0; i < 100; i++) cells[i] = i * 0x9e3779b97f4a7c15;
  printf("%lx %lx\n", ring(0), ring(rounds));
  printf("%lx\n", overwritten(cells + rounds + 6));
  printf("%ld\n", halves_in_the_way(rounds, 2, 3, 4, 5.5, 6, 7));
}
