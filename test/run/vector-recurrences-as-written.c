// Recurrences on data whose sums and quotients round, so that each operation must be done as written: the
// configurations ask for the arithmetic as written, and a recurrence that the machine's iteration instructions could
// only compute regrouped or through a reciprocal has to stay a scalar loop. The recurrences run through a and f.
#include "Inputs/loops.h"

// Thirds and sevenths: their sums round, and the order of the operations shows in the last bits. The factors lie near
// 1, so that nothing runs away.
double p[SIZE], q[SIZE], m[SIZE];
float pf[SIZE], qf[SIZE];

#define J for (long j = 1; j < n; j++)

// As the program is written, these need a regrouping or a reciprocal.
LOOP(divided_by_constant) { J a[j] = (a[j - 1] + p[j]) / 3.0; return 0; }
LOOP(two_terms) { J a[j] = a[j - 1] + p[j] + q[j]; return 0; }
LOOP(two_differences) { J a[j] = a[j - 1] - p[j] - q[j]; return 0; }
LOOP(two_factors) { J a[j] = a[j - 1] * 0.75 * m[j]; return 0; }
LOOP(divided_by_variable) { J a[j] = a[j - 1] / m[j]; return 0; }
LOOP(sum_divided_by_variable) { J a[j] = (a[j - 1] - p[j]) / m[j]; return 0; }
LOOP(subtracted_from_sum) { J a[j] = q[j] - (a[j - 1] + p[j]); return 0; }
LOOP(subtracted_from_then_scaled) { J a[j] = (p[j] - a[j - 1]) * 0.75; return 0; }
LOOP(float_divided) { J f[j] = (f[j - 1] + pf[j]) / 3.0f; return 0; }
LOOP(float_two_terms) { J f[j] = f[j - 1] + pf[j] + qf[j]; return 0; }
LOOP(running_two_terms) { double s = 0.1; J s = s + p[j] + q[j], a[j] = s; return s; }
LOOP(read_between_terms) { double s = 0.1; J { s += p[j]; a[j] = s; s += q[j]; } return s; }
LOOP(running_quotient) { double s = 1; J s = s / 3 + p[j], a[j] = s; return s; }
LOOP(second_order) { for (long j = 2; j < n; j++) a[j] = a[j - 1] * 0.5 + a[j - 2] * 0.25 + p[j]; return 0; }

// One operation of each kind in the order written: the iteration instructions round as the program does.
LOOP(one_term) { J a[j] = a[j - 1] + p[j]; return 0; }
LOOP(one_difference) { J a[j] = a[j - 1] - p[j]; return 0; }
LOOP(subtracted_from) { J a[j] = p[j] - a[j - 1]; return 0; }
LOOP(scaled_then_added) { J a[j] = a[j - 1] * 0.75 + p[j]; return 0; }
LOOP(added_then_scaled) { J a[j] = (a[j - 1] + p[j]) * m[j]; return 0; }
LOOP(float_scaled_then_added) { J f[j] = f[j - 1] * 0.75f + pf[j]; return 0; }
LOOP(running_sum_of_two) { double s = 0.1; J s += p[j] + q[j], a[j] = s; return s; }
LOOP(running_scaled) { double s = 0.1; J s = s * 0.75 - p[j], a[j] = s; return s; }
LOOP(read_after_factor) { double s = 0.1; J { s = s * 0.75; a[j] = s; s -= p[j]; } return s; }
LOOP(read_after_term) { double s = 0.1; J { double t = s + p[j]; a[j] = t; s = t * m[j]; } return s; }

int main(void) {
  for (int i = 0; i < SIZE; i++) {
    p[i] = i * 5 % 89 / 3.0 - 14, q[i] = i * 11 % 83 / 7.0 + 0.1, m[i] = 0.9 + i % 7 / 30.0;
    pf[i] = (float)p[i], qf[i] = (float)q[i];
  }
  RUN(divided_by_constant); RUN(two_terms); RUN(two_differences); RUN(two_factors); RUN(divided_by_variable);
  RUN(sum_divided_by_variable); RUN(subtracted_from_sum); RUN(subtracted_from_then_scaled); RUN(float_divided);
  RUN(float_two_terms); RUN(running_two_terms); RUN(read_between_terms); RUN(running_quotient); RUN(second_order);
  RUN(one_term); RUN(one_difference); RUN(subtracted_from); RUN(scaled_then_added); RUN(added_then_scaled);
  RUN(float_scaled_then_added); RUN(running_sum_of_two); RUN(running_scaled); RUN(read_after_factor);
  RUN(read_after_term);
}
