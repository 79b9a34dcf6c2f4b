// Carried values that are idioms, and some that only look like one. The word at the end of a line is its loop's fate:
// see test/lit/vectorize/verdicts.test.
#include <math.h>
#include <stdlib.h>

#include "Inputs/loops.h"

double best, *volatile somewhere = c + 1000;
long where;

// ---- Reductions

LOOP(difference) { double s = 3; L s -= b[i]; return s; }  // vector
LOOP(two_steps) { double s = 3; L { s += b[i]; a[i] = c[i] * 2; s -= c[i]; } return s; }  // vector
LOOP(sum_of_indexes) { long s = 3; L s += i * y[i] + i; return s; }  // vector
LOOP(two_sums) { long s = 3; double t = 1; L s += x[i], t += b[i]; return s + t; }  // vector
LOOP(sum_in_memory) { double* p = somewhere; L *p += x[i]; return 0; }
LOOP(sum_in_element) { L c[700] += b[i], a[i] = 1; return 0; }  // vector
LOOP(sum_in_either_arm) { long s = 0; L if (b[i] > 0) s += x[i], a[i] = 0; else s -= y[i]; return s; }
LOOP(sum_restarted) { long s = 0; L { s += x[i]; if (b[i] > 19) s = 0; } return s; }  // dependent
LOOP(sum_before_last) { double s = 3, t = 0; L t = s + b[i], s = t + c[i]; return s * 4096 + t; }
LOOP(doubled) { unsigned s = 3; L s += s + y[i]; return s; }  // dependent
LOOP(conjunction) { long s = -1; L s &= w[i] | 0x5555; return s; }  // vector
LOOP(mixed_bits) { int s = 7; L s = (s ^ x[i]) | y[i]; return s; }  // dependent
LOOP(clamped) { double m = 0; L m = fmin(fmax(m, b[i]), c[i]); return m; }  // dependent
LOOP(maximum_of_two) { double m = -50; L m = fmax(fmax(m, b[i]), c[i]); return m; }  // vector

// ---- Recurrences

LOOP(alternating) { double s = 3; L s = b[i] - s; return s; }  // vector
LOOP(wrapping_sums) { unsigned s = 1; L s += x[i] * 2000000u, y[i] = s; return s; }  // vector
LOOP(wide_sums) { long s = 1; L s += w[i] << 6, w[i] = s; return s; }  // dependent
LOOP(wrapping_products) { unsigned s = 1; L s *= y[i] | 1, x[i] = s; return s; }  // dependent
LOOP(running_product) { L a[i + 1] = a[i] * (c[i] > 4 ? 2 : 0.5); return 0; }  // vector
LOOP(multiply_then_add) { double s = 1; L s = s * (y[i] & 1) + b[i], a[i] = s; return s; }  // vector
// A recurrence that ends in a multiplication passes its values on only through the array that it stores itself.
LOOP(add_then_multiply) { double s = 1; L s = (s + c[i]) * (y[i] & 1), a[i] = s; return s; }  // dependent
LOOP(stored_add_then_multiply) { L { double t = (a[i] + c[i]) * (y[i] & 1); a[i + 1] = t, b[i + 1] = t; } return 0; }  // vector
// A statement takes the values of one recurrence only; the other stays scalar. The scalar one's value passes the head
// of the loop, where the vector part begins, so the loop cannot be divided.
LOOP(read_with_another) { double s = 1, t = 1; L s = s * (y[i] & 1) + b[i], t = t + c[i], a[i] = s + t; return s + t; }  // scalar
LOOP(read_midway) { double s = 1; L { s += b[i]; a[i] = s; s += c[i]; } return s; }
LOOP(read_midway_and_used) { double s = 1; L { double t = s + b[i]; a[i] = t; b[i] = a[i] * 2; s = t + c[i]; } return s; }
LOOP(read_before) { double s = 1; L a[i] = s, s += b[i]; return s; }
LOOP(sum_of_sums) { double s = 1, t = 0; L s += b[i], t += s; return t; }  // scalar
LOOP(feeding_each_other) { unsigned s = 1, t = 0; L s += t + y[i], t += s; return t; }  // dependent
LOOP(sometimes_running) { double s = 1; L if (x[i] > 0) s += b[i], a[i] = s; return s; }  // dependent
LOOP(recurrence_overwritten) { L a[i + 1] = a[i] + b[i], a[i] = c[i]; return 0; }
LOOP(recurrence_beside_scalar) { unsigned t = 2; double s = 0; L { s += b[i] * c[i] + f[i]; a[i] = s * g[i]; t = t * t + 1; } return t; }  // scalar

// ---- Searches

LOOP(first_maximum) { double m = -50; long k = -1; L if (b[i] > m) m = b[i], k = i; return m * 1000 + k; }  // vector
LOOP(last_minimum) { double m = 50; int k = -1; L if (b[i] <= m) m = b[i], k = i; return m * 1000 + k; }  // vector
LOOP(never_beaten) { double m = 50; long k = -1; L if (b[i] > m) m = b[i], k = i; return m * 1000 + k; }  // vector
LOOP(unsigned_maximum) { unsigned m = 0; L if ((unsigned)x[i] > m) m = x[i]; return m; }  // vector
LOOP(with_companion) { double m = -50, t = 0; L if (b[i] > m) m = b[i], t = c[i] + a[i]; return m * 10000 + t; }  // vector
// The block reaches the narrower element through a form of the index that it may not read.
LOOP(with_narrow_companion) { double m = -50, t = 0; L if (b[i] > m) m = b[i], t = c[i] + x[i]; return m * 10000 + t; }  // scalar
LOOP(into_globals) { best = -50; L if (b[i] > best) best = b[i], where = i; return best * 1000 + where; }  // vector
LOOP(among_some) { int m = -5000; L if (b[i] > 0 && x[i] > m) m = x[i]; return m; }
LOOP(greatest_magnitude) { double m = 0; L if (fabs(b[i]) > m) m = fabs(b[i]); return m; }  // vector
LOOP(of_greatest_magnitude) { double m = 0; L if (fabs(b[i]) > fabs(m)) m = b[i]; return m; }  // vector
LOOP(integer_magnitude) { int m = 0; L if (abs(x[i]) > abs(m)) m = x[i]; return m; }
LOOP(index_of_maximum) { long k = 0; L if (b[i] > b[k]) k = i; return k; }  // vector
LOOP(index_into_another) { long k = 0; L if (b[i] > c[k]) k = i; return k; }  // dependent
LOOP(loses_magnitude) { double m = 0; L if (fabs(b[i]) > m) m = b[i]; return m; }  // dependent
LOOP(assigns_another) { double m = 0; L if (b[i] > m) m = c[i]; return m; }  // dependent
LOOP(takes_nan) { double m = 0; b[200] = NAN; L if (!(b[i] <= m)) m = b[i]; return m; }
LOOP(companion_overwritten) { int m = -5000; L { a[i] = i; if (x[i] - 9 * (int)i > m) m = x[i] - 9 * (int)i, best = a[i + 300]; } return best; }
LOOP(counts_records) { int m = -5000, k = 0; L if (x[i] > m) m = x[i], k++; return k; }  // dependent
LOOP(marks_records) { int m = -5000; L if (x[i] > m) m = x[i], a[i] = 0; return m; }  // dependent
LOOP(running_maximum) { int m = -5000; L { if (x[i] > m) m = x[i]; y[i] = m; } return m; }  // dependent
LOOP(second_best) { int m = -5000, t = 0; L if (x[i] > m) t = m, m = x[i]; return t; }  // dependent
LOOP(both_extremes) { double high = b[0], low = high; L if (b[i] > high) high = b[i]; else if (b[i] < low) low = b[i]; return high * 100 + low; }  // vector
LOOP(extremes_apart) { double high = -50, low = 50; L if (a[i] + i > high) high = a[i] + i; else if (a[i] + i < low) low = a[i] + i; return high * 1000 + low; }

int main(void) {
  RUN(difference); RUN(two_steps); RUN(sum_of_indexes); RUN(two_sums); RUN(sum_in_memory); RUN(sum_in_element);
  RUN(sum_in_either_arm); RUN(sum_restarted); RUN(sum_before_last); RUN(doubled); RUN(conjunction); RUN(mixed_bits);
  RUN(clamped); RUN(maximum_of_two); RUN(alternating); RUN(wrapping_sums); RUN(wide_sums); RUN(wrapping_products);
  RUN(running_product); RUN(multiply_then_add); RUN(add_then_multiply); RUN(stored_add_then_multiply); RUN(read_with_another);
  RUN(read_midway); RUN(read_midway_and_used);
  RUN(read_before); RUN(sum_of_sums); RUN(feeding_each_other); RUN(sometimes_running); RUN(recurrence_overwritten);
  RUN(recurrence_beside_scalar); RUN(first_maximum); RUN(last_minimum); RUN(never_beaten); RUN(unsigned_maximum);
  RUN(with_companion); RUN(with_narrow_companion); RUN(into_globals); RUN(among_some); RUN(greatest_magnitude); RUN(of_greatest_magnitude);
  RUN(integer_magnitude); RUN(index_of_maximum); RUN(index_into_another); RUN(loses_magnitude); RUN(assigns_another);
  RUN(counts_records); RUN(marks_records); RUN(running_maximum); RUN(second_best); RUN(both_extremes);
  RUN(extremes_apart); RUN(takes_nan); RUN(companion_overwritten);
}
