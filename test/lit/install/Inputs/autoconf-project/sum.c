/*
 * Adds the square roots of n values; an n of zero or less gives 0.
 */
#include <math.h>

double root_sum(const double* values, int n) {
  double sum = 0;
  for (int i = 0; i < n; i++) sum += sqrt(values[i]);
  return sum;
}
