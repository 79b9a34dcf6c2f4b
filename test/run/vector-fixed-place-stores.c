// Stores to one place in every iteration, which leave the last value stored, and gathers whose addresses come from
// narrow indexes that may be negative.
#include "Inputs/loops.h"

double sink[4];

// Only some iterations store, so a strip in which none does must leave the place alone.
LOOP(some_iterations_store) { L if (x[i] > 900) sink[0] = b[i]; return sink[0]; }
// Either store may be the last: the later iteration wins, and in one iteration the later statement.
LOOP(two_stores_either_last) {
  L {
    if (x[i] > 800) sink[1] = b[i];
    if (x[i] < -950 || x[i] > 990) sink[1] = c[i] + 100;
  }
  return sink[1];
}
// The index is a 32-bit difference that is negative for half the elements; the address widens it with its sign.
LOOP(negative_narrow_indexes) {
  const double* middle = b + 700;
  L a[i] = middle[ix[i] - 105];
  return 0;
}
LOOP(negative_scaled_indexes) {
  const double* middle = b + 700;
  L a[i] = middle[2 * (ix[i] - 105) + 1];
  return 0;
}

int main(void) {
  RUN(some_iterations_store); RUN(two_stores_either_last);
  RUN(negative_narrow_indexes); RUN(negative_scaled_indexes);
}
