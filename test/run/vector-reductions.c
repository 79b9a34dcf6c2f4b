// Reductions, extremes and recurrences in every type and form that the generator tells apart.
// QX-FLAGS: -mlist-vector
#include <math.h>

#include "Inputs/loops.h"

// Runs small kernels that each carry a value from one iteration to the next, and returns that
// value or leaves it in an array. First come sums, products and bit operations, then extremes with
// or without their position, then recurrences that store their running values, and last updates
// through an index list. Main hands each kernel to RUN under its own name. Two kernels share total
// and set it before use; cells is only ever added to, so its sums carry over between calls.
double total;
struct { double mass, charge; } cells[211];

LOOP(several_terms) { double s = 1; L s = s + a[i] - b[i] + 2; return s; }
LOOP(difference) { int s = 1; L s -= x[i]; return s; }
// The comma joins both assignments into one statement, so a[i] is cleared under the same condition
// as the sum.
LOOP(invariant_term) { double s = 1, t = n; L if (x[i] > 0) s += t, a[i] = 0; return s; }
LOOP(wrapping_sum) { unsigned s = 1; L s += x[i] * 4000037u; return s; }
LOOP(into_memory) { total = 1; L if (x[i] > 0) total += b[i]; return total; }
LOOP(into_element) { L c[n] += b[i] * a[i]; return 0; }
// The trip count is fixed at 200; n only seeds s and sets the threshold. Three reductions of
// different types share one condition.
LOOP(one_strip) { double s = n; long p = 1; int o = 0; for (int i = 0; i < 200; i++) if (x[i] > n) s += b[i], p *= y[i] | 1, o |= y[i]; return s + p % 1000 + o; }
// An odd factor keeps the wrapped product odd, so it can never collapse to zero and hide later
// factors.
LOOP(long_product) { unsigned long p = 3; L p *= w[i] | 1; return p % 1000003; }
// The divisors cancel in pairs and stay exact: 3 becomes 6 at i = 0 and 3 again at i = 1.
LOOP(quotient) { float p = 3; L p /= i & 1 ? 2.0f : 0.5f; return p; }
LOOP(bits) { unsigned long all = -1, any = 0; L all &= w[i] | 0x1234, any |= y[i]; return all % 100003 + any; }
// No term changes in the loop, so two iterations undo each other: after an even number s is 5 and
// t is 7 again.
LOOP(invariant_bits) { unsigned s = 5, t = 7; L s ^= x[0], s ^= y[1], s ^= w[2], t ^= x[3], t = ~(t ^ y[4]); return s + t; }

// The cast ranks negative elements above all positive ones: -1 compares as 4294967295.
LOOP(unsigned_maximum) { unsigned m = 5; L if ((unsigned)x[i] > m) m = x[i]; return m; }
LOOP(unsigned_long_minimum) { unsigned long m = -1; L if ((unsigned long)x[i] < m) m = x[i]; return m >> 1; }
LOOP(masked_minimum) { float m = 100; L if (x[i] > 900) m = fminf(m, f[i]); return m; }
// As lo never exceeds hi, a product above hi cannot also lie below lo, so the else loses nothing.
LOOP(both_extremes) { double hi = b[0], lo = hi; L if (b[i] * y[i] > hi) hi = b[i] * y[i]; else if (b[i] * y[i] < lo) lo = b[i] * y[i]; return hi * 1000 + lo; }
LOOP(both_extremes_low_first) { double hi = b[0], lo = hi; L if (b[i] * c[i] < lo) lo = b[i] * c[i]; else if (b[i] * c[i] > hi) hi = b[i] * c[i]; return hi * 1000 + lo; }
// The strict test keeps the first of equal maxima; without any hit the result is -99 - 100 = -199.
LOOP(first_of_equals) { double m = -99; long k = -1; L if (b[i] > m) m = b[i], k = i; return m + 100 * k; }
LOOP(last_of_equals) { double m = 99; int k = -1; L if (b[i] <= m) m = b[i], k = i; return m + 100 * k; }
LOOP(never_beaten) { int m = 5000; long k = -1; L if (x[i] >= m) m = x[i], k = i; return m + 10000 * k; }
LOOP(where_in_one_strip) { int m = -n; long k = -1; for (long i = 10; i < 200; i++) if (y[i] >= m) m = y[i], k = i; return m + 100 * k; }
LOOP(where_under_mask) { int m = -5000; long k = -1; L if (y[i] == 3 && x[i] > m) m = x[i], k = i; return m + 10000 * k; }
// m keeps its sign while magnitudes are compared, so of -6 followed by 6 the -6 stays.
LOOP(largest_magnitude) { double m = 0; L if (fabs(b[i] * y[i]) > fabs(m)) m = b[i] * y[i]; return m; }
LOOP(position_alone) { long k = 0; L if (x[i] > x[k]) k = i; return k; }
// What else the winning iteration sets: a value read at its position, a counter that was stepped before the test, and
// its number in other types.
LOOP(value_at_extreme) { int m = -5000; long k = -1; double v = 0; L if (x[i] > m) m = x[i], k = i, v = b[i]; return m * 1e5 + k + v / 64; }
// j steps before the test, so a maximum found in the fourth iteration records k = 8.
LOOP(counter_at_extreme) { int m = -5000; long j = 0, k = -1; L { j += 2; if (x[i] > m) m = x[i], k = j; } return m * 1e5 + k; }
LOOP(converted_positions) { int m = -5000, k = -1; double d = -1; L if (y[i] >= m) m = y[i], k = (int)i, d = (double)i; return m * 1e7 + k * 1e3 + d; }
LOOP(extreme_in_memory) { total = -99; L if (b[i] * y[i] > total) total = b[i] * y[i]; return total; }

LOOP(running_difference) { float s = 1; L s -= f[i], g[i] = s; return s; }
LOOP(alternating) { double s = 1; L s = b[i] - s, a[i] = s; return s; }
LOOP(running_integers) { unsigned s = 1; L s += x[i] * 4000037u, y[i] = s; return s; }
// Factors -0.5 and 2 alternate, which keeps the values bounded: 3, -1.5, -3, 1.5, 3.
LOOP(running_product) { a[0] = 3; L a[i + 1] = a[i] * (i & 1 ? 2 : -0.5); return 0; }
LOOP(multiply_then_add) { double s = 1; L s = s * (x[i] > 0 ? 1 : -1) + c[i] / 4, a[i] = s + 0.125; return s; }
LOOP(add_then_multiply) { a[0] = 0.125; L a[i + 1] = (a[i] - c[i]) * (x[i] > 0 ? 1 : -1); return 0; }
LOOP(read_on_the_way) { double s = 0.5; L { double t = s + b[i]; a[i] = t; s = t + c[i]; } return s; }

// Only 16 counters exist, so neighbouring iterations often hit the same one, and every hit must
// count.
LOOP(histogram) { L y[ix[i] & 15] += 1; return 0; }
LOOP(single_list) { L f[ix[i]] -= g[i]; return 0; }
LOOP(two_lists) { L cells[ix[i]].mass += b[i], cells[ix[i]].charge += c[i]; return cells[7].mass + 999 * cells[9].charge; }

int main(void) {
  RUN(several_terms); RUN(difference); RUN(invariant_term); RUN(wrapping_sum); RUN(into_memory); RUN(into_element);
  RUN(one_strip); RUN(long_product); RUN(quotient); RUN(bits); RUN(unsigned_maximum); RUN(unsigned_long_minimum);
  RUN(masked_minimum); RUN(both_extremes); RUN(both_extremes_low_first);
  RUN(first_of_equals); RUN(last_of_equals); RUN(never_beaten);
  RUN(where_in_one_strip); RUN(where_under_mask); RUN(largest_magnitude); RUN(position_alone); RUN(extreme_in_memory);
  RUN(value_at_extreme); RUN(counter_at_extreme); RUN(converted_positions);
  RUN(running_difference); RUN(alternating); RUN(running_integers); RUN(running_product); RUN(multiply_then_add);
  RUN(add_then_multiply); RUN(read_on_the_way); RUN(histogram); RUN(single_list); RUN(two_lists);
  RUN(invariant_bits);
}
