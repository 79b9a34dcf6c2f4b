// A division guarded by a test of its divisor, where the divisor is a constant that only the linker knows: whether two
// objects share an address. Folded together, the guard and the division leave the quotient to one way out of a
// branch, and it must be computed on that way alone.
#include <stdint.h>
#include <stdio.h>

#define APART __attribute__((noinline))

static int64_t table[3][8], single = -7, *where;

static int16_t quotient(int16_t a, int16_t b) { return (b == 0 || (a == INT16_MIN && b == -1)) ? a : a / b; }
static uint16_t product(uint16_t a, uint16_t b) { return a * b; }
static int64_t sum(int64_t a, int64_t b) {
  return ((a > 0 && b > 0 && a > INT64_MAX - b) || (a < 0 && b < 0 && a < INT64_MIN - b)) ? a : a + b;
}

APART static int guarded(int64_t k, int16_t d) {
  if (quotient(sum(k, quotient(-3, product(0x1E38, (where = &single) == &table[0][7]))), d)) return 1;
  return 2;
}

int main(void) {
  printf("%d %d %d\n", guarded(1, 3), guarded(7, 2), guarded(-40000, 0));
  return 0;
}
