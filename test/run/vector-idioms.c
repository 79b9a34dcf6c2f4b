// Loops that carry a value from one iteration to the next in a way that the vectoriser knows.
// QX-FLAGS: -mlist-vector
#include <math.h>

#include "Inputs/loops.h"

LOOP(sum) { double s = 3; L s += b[i]; return s; }
LOOP(dot) { float s = 3; L s += f[i] * g[i]; return s; }
LOOP(masked_sum) { long s = 3; L if (b[i] > 0) s += x[i]; return s; }
LOOP(count) { int k = 0; L k += x[i] > 0; return k; }
LOOP(product) { double p = 3; L p *= b[i] > 0 ? 2 : 0.5; return p; }
// Setting the low bit keeps each factor odd, so the product, odd from its start of 3, can never
// wrap to zero and hide later factors.
LOOP(integer_product) { unsigned p = 3; L p *= y[i] | 1; return p; }
LOOP(exclusive_or) { int s = 5; L s ^= x[i]; return s; }
LOOP(maximum) { double m = -100; L m = fmax(m, b[i] * x[i]); return m; }
LOOP(minimum) { int m = 5000; L if (x[i] < m) m = x[i]; return m; }
// The strict test keeps the first place of the greatest value. Both go into one result: 990 first
// met at 12 gives 990012.
LOOP(where_maximum) { int m = -5000; long k = -1; L if (x[i] > m) m = x[i], k = i; return m * 1000.0 + k; }
LOOP(recurrence) { L a[i + 1] = a[i] + b[i]; return 0; }
LOOP(running_terms) { double s = 0.5, k = n / 4; L s = s + b[i] - c[i] + k - 1, a[i] = s; return s; }
LOOP(integer_running_terms) { int s = 7; L s = s + x[i] - (int)n, y[i] = s; return s; }
LOOP(subtracted_running_sum) { double s = 0.5; L s = b[i] - s, a[i] = s; return s; }
LOOP(running_sum) { double s = 0.5; L s += b[i], a[i] = s; return s; }
LOOP(wrapping_hash) { unsigned s = 1; L s = s * 31 + x[i]; return s; }
// Where ix repeats an index, the later addition must see the earlier one; reading both elements
// before writing either would lose a term.
LOOP(list_vector) { L a[ix[i]] += b[i]; return 0; }

LOOP(search) { long i; for (i = 0; i < n; i++) if (x[i] > 995) break; return i; }
LOOP(fruitless_search) { L if (x[i] > 5000) return i; return -1; }
// The zero planted at n / 2 ends the loop there at the latest, and elements of a from the stop
// onwards must keep their values.
LOOP(copy_until) { w[n / 2] = 0; long i; for (i = 0; i < n; i++) { if (!w[i]) break; a[i] = b[i]; } return i; }
LOOP(unlimited_search) {
  // The limit below lies far beyond the array, so this zero is what ends the search, at n at the
  // latest.
  w[n] = 0;
  for (unsigned long i = 0, limit = ~0ul - n; i != limit; i++)
    if (!w[i]) return i;
  return -1;
}

int main(void) {
  RUN(sum); RUN(dot); RUN(masked_sum); RUN(count); RUN(product); RUN(integer_product); RUN(exclusive_or);
  RUN(maximum); RUN(minimum); RUN(where_maximum); RUN(recurrence); RUN(running_terms); RUN(integer_running_terms);
  RUN(subtracted_running_sum); RUN(running_sum); RUN(wrapping_hash);
  RUN(list_vector); RUN(search); RUN(fruitless_search); RUN(copy_until); RUN(unlimited_search);
}
