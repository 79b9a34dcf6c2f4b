// Library routines in vector loops. Their results are rounded to integers, as they need not match to the last bit.
// QX-FLAGS: -fno-math-errno
#include <math.h>

#include "Inputs/loops.h"

// Storing to an integer element drops the fraction, so 64 keeps steps of 1/64 and 0.3 moves exact
// results off the boundary: 2.0 gives 128.3 and stores 128, even if the routine returns slightly
// less.
#define KEEP(value) w[i] = (value) * 64 + 0.3

LOOP(plain) { L KEEP(exp(c[i]) + sin(b[i])); return 0; }
LOOP(single) { L x[i] = logf(f[i]) * 16 + sqrtf(g[i]) + 0.3f; return 0; }
LOOP(masked) { L if (b[i] > 0) KEEP(log(b[i])); return 0; }
LOOP(masked_single) { L if (x[i] > 0) y[i] = logf(x[i]) * 4 + 0.3f; return 0; }
LOOP(masked_root) { L { double t = 1; if (b[i] > 0) t = sqrt(b[i]), f[i] = 0; KEEP(t); } return 0; }
LOOP(never_called) { L if (b[i] > 99) KEEP(atanh(b[i])); return 0; }
LOOP(reciprocal_root) { L KEEP(b[i] / sqrt(c[i])); return 0; }
// The argument is the same for every element, so one cosine can serve the whole loop.
LOOP(invariant) { L if (b[i] > 0) KEEP(b[i] * cos(n)); return 0; }
LOOP(powers) { L KEEP(pow(c[i], a[i] / 8) + pow(1.25, c[i]) + pow(c[i], 1.7)); return 0; }
LOOP(roots) { L KEEP(pow(c[i], 1.5) + pow(a[i], 11.0 / 3) + pow(c[i], 2.0 / 3) + powf(f[i], 2.5f) / 64); return 0; }
LOOP(masked_power) { L if (b[i] > 0) KEEP(pow(b[i], 4.0 / 3) + pow(b[i], c[i] / 4)); return 0; }
// Both calls take the same argument; the factor 3 makes exchanged results show up in the sum.
LOOP(two_results) { L KEEP(sin(b[i]) * 3 + cos(b[i])); return 0; }

int main(void) {
  RUN(plain); RUN(single); RUN(masked); RUN(masked_single); RUN(masked_root); RUN(never_called); RUN(reciprocal_root);
  RUN(invariant); RUN(powers); RUN(roots); RUN(masked_power); RUN(two_results);
}
