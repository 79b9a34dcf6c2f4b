// Recurrences in each form of the iteration instructions: additions before or after the factor, a variable that is
// subtracted from a term, divisors, integers that run through floating point, and loops of one strip whose last value
// is read after them; and extremes that run through an array, each of which is stored, so that none is a reduction.
// b and c hold equal elements in places, so that a difference of x with them comes out zero.
#include "Inputs/loops.h"

#define ONE_STRIP for (long i = 0; i < 100; i++)

LOOP(subtracted_then_scaled) { double s = 1; L s = (b[i] - s) * (c[i] - 4) * 0.25, a[i] = s; return s; }
// A recurrence that ends in a multiplication runs as one instruction where it goes through the array that it stores.
LOOP(stored_subtracted_then_scaled) { L a[i + 1] = (b[i] - a[i]) * (c[i] - 4) * 0.25; return a[n]; }
LOOP(stored_quotient) { L a[i + 1] = a[i] / (c[i] > 4 ? 2.0 : 0.5); return a[n]; }
LOOP(scaled_then_subtracted) { double s = 1; L s = b[i] - s * 0.5, a[i] = s; return s; }
LOOP(scaled_by_element_then_subtracted) { double s = 1; L s = b[i] - s * (c[i] - 4), a[i] = s; return s; }
LOOP(scaled_then_difference) { double s = 1; L s = s * (c[i] - 4) * 0.25 - b[i], a[i] = s; return s; }
LOOP(quotient_by_element) { double s = 1e6; L s = s / (c[i] > 4 ? 2.0 : 0.5), a[i] = s; return s; }
LOOP(quarter_then_added) { double s = 1; L s = s / 4 + b[i], a[i] = s; return s; }
LOOP(two_factors) { double s = 1; L s = s * (c[i] / 4) * (a[i] > 10 ? -0.5 : 1), b[i] = s; return s; }
LOOP(float_difference) { float s = 0.5f; L s = s - f[i], g[i] = s; return s; }
LOOP(integer_subtracted) { int s = 3; L s = x[i] - s, y[i] = s; return s; }
LOOP(unsigned_difference) { unsigned s = 3; L s = s - x[i] * 2654435761u, y[i] = s; return s; }
LOOP(one_strip_sum) { double s = n; ONE_STRIP s = s + b[i], a[i] = s; return s; }
LOOP(one_strip_subtracted) { double s = n; ONE_STRIP s = b[i] - s; return s; }
LOOP(one_strip_scaled) { double s = n; ONE_STRIP s = s * 0.5 + b[i]; return s; }
// The next outer iteration starts from where the strip ended.
// A value read on the way through a product: the result less the later terms would not be the product itself.
LOOP(read_product_on_the_way) { double s = 1; L { double t = s * (c[i] - 4) * 0.25; a[i] = t; s = t + b[i]; } return s; }
LOOP(one_strip_in_nest) { double s = 1; for (long o = 0; o < n % 40; o++) { ONE_STRIP s = s * 0.5 + b[i] + o; a[o] = s; } return s; }
// The next iteration reads each extreme back, also of a product's running values, which no idiom keeps.
LOOP(running_greatest) { for (long i = 1; i < n; i++) a[i] = __builtin_fmax(a[i - 1], b[i]); return a[n]; }
LOOP(running_least) { for (long i = 1; i < n; i++) f[i] = __builtin_fminf(f[i - 1], g[i] - 8); return f[n]; }
// A product of integers does not stay exact in floating point once it wraps.
LOOP(integer_scaled_then_added) { L x[i + 1] = x[i] * y[i] + 1; return x[n]; }
LOOP(integer_running_product) { L x[i + 1] = x[i] * y[i]; return x[n]; }
LOOP(running_product) { double p = 1; L p = p * (c[i] - 4), b[i] = p; return p; }

int main(void) {
  RUN(subtracted_then_scaled); RUN(stored_subtracted_then_scaled); RUN(stored_quotient); RUN(scaled_then_subtracted);
  RUN(scaled_by_element_then_subtracted); RUN(scaled_then_difference); RUN(quotient_by_element);
  RUN(quarter_then_added); RUN(two_factors); RUN(float_difference); RUN(integer_subtracted);
  RUN(unsigned_difference); RUN(one_strip_sum); RUN(one_strip_subtracted); RUN(one_strip_scaled);
  RUN(one_strip_in_nest); RUN(read_product_on_the_way); RUN(running_greatest); RUN(running_least); RUN(running_product);
  RUN(integer_scaled_then_added); RUN(integer_running_product);
}
