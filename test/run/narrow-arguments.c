// From -O3 on, clang turns a pointer parameter that is only read into the value that it points to. The new 16-bit
// parameter has no attribute that says how it is extended, and a constant argument arrives with the other sign.
#include <stdio.h>

static unsigned short small = 7, big = 65535;
static short negative = -2, positive = 30000;
volatile unsigned short divisor = 3;

static __attribute__((noinline)) int quotient(const unsigned short* p) { return *p / divisor; }
static __attribute__((noinline)) int signed_quotient(const short* p) { return *p / (short)divisor; }
static __attribute__((noinline)) int above(const unsigned short* p) { return *p > 40000; }

int main(void) {
  printf("%d %d\n", quotient(&small), quotient(&big));
  printf("%d %d\n", signed_quotient(&negative), signed_quotient(&positive));
  printf("%d %d\n", above(&small), above(&big));
  return 0;
}
