// Powers of negative numbers in vector loops. Without fast math a root is no stand-in for such a power: the result
// stays a NaN where the exponent is not an integer.
// QX-FLAGS: -fno-math-errno
#include <math.h>

#include "Inputs/loops.h"

#define KEEP(value) w[i] = (value) * 64 + 0.3

LOOP(roots) {
  L KEEP(isnan(pow(b[i], 4.0 / 3)) + isnan(pow(b[i], 2.0 / 3)) * 2 + isnan(powf(b[i], 2.5f)) * 4);
  return 0;
}
LOOP(integers) { L KEEP(pow(b[i], c[i]) / 1024 + pow(b[i], 3.0) / 64); return 0; }

int main(void) {
  RUN(roots); RUN(integers);
}
