// Loops that are vectorised whole: strides, gathers, conditions, calls, nests, and what is left in scalars afterwards.
// QX-FLAGS: -fno-math-errno
#include <math.h>

#include "Inputs/loops.h"

double place, table[100], grid[6][600];

LOOP(add) { L a[i] = b[i] + c[i]; return 0; }
LOOP(strided) { L a[2 * i] = b[i] + 1; return 0; }
LOOP(reads_ahead) { L a[i] = a[i + 1] + b[i]; return 0; }
LOOP(backwards) { for (long i = n; i > 0; i--) a[i] = a[i - 1] * c[i]; return 0; }
LOOP(root) { L a[i] = sqrt(c[i] * c[i]); return 0; }
LOOP(gather) { L a[i] = b[ix[i]]; return 0; }
LOOP(scatter) { L a[ix[i]] = b[i]; return 0; }
LOOP(multiply_add) { L a[i] = b[i] * c[i] + 1; return 0; }
LOOP(index_as_data) { L w[i] = 3 * i + 1, a[i] = i + 1; return 0; }
LOOP(conversions) { L x[i] = b[i], f[i] = y[i], a[i] = g[i]; return 0; }
LOOP(integers) { L x[i] = (x[i] * y[i] >> 2) ^ x[i] / y[i], w[i] = w[i] << 3 | y[i]; return 0; }

LOOP(masked) { L if (b[i] > 0) a[i] = b[i]; return 0; }
LOOP(two_arms) { L if (b[i] > 0) a[i] = b[i]; else f[i] = g[i]; return 0; }
LOOP(nested_conditions) { L if (b[i] > 0) { if (x[i] < 0) a[i] = c[i]; else y[i] = 0; w[i]++; } return 0; }
LOOP(selected) { L a[i] = x[i] > y[i] ? b[i] : c[i]; return 0; }
LOOP(compress) { long k = 0; L if (b[i] > 0) a[k++] = b[i]; return k; }
LOOP(expand) { long k = 0; L if (b[i] > 0) a[i] = c[k++]; return k; }

LOOP(last_value) { double t = -1; L t = b[i] + c[i], a[i] = t; return t; }
LOOP(last_assigned) { double t = -1; L if (x[i] > 990) t = b[i], a[i] = t; return t; }
LOOP(never_assigned) { double t = -1; L if (x[i] > 5000) t = b[i], a[i] = t; return t; }
LOOP(second_index) { long k = 7; L a[k] = b[i], k += 2; return k; }
LOOP(fixed_place) { place = -1; L if (x[i] > 900) place = b[i]; else a[i] = 0.5; return place; }

LOOP(nest) {
  for (int j = 0; j < 6; j++) L grid[j][i] = b[i] + j;
  return grid[5][n / 2] + grid[2][0];
}
LOOP(same_row_each_time) {
  for (int j = 0; j < n % 7; j++)
    for (int i = 0; i < 200; i++) a[i] += c[i] * b[i + j];
  return 0;
}

// A loop that is tested at the bottom runs once, whatever its limit.
LOOP(bottom_tested) { long i = 0; do a[i] = b[i] + 1; while (++i < n - 3); return i; }
LOOP(bottom_tested_unsigned) { unsigned i = 5; do a[i] = b[i] + 1; while ((i += 2) < (unsigned)n); return i; }
LOOP(variable_step) { long step = n % 3 + 1; for (long i = 0; i < n; i += step) a[i] = b[i] + 1; return 0; }
LOOP(int_counter) { for (int i = 1; i <= (int)n; i++) a[i] = b[i] + i; return 0; }
LOOP(constant_length) { for (int i = 0; i < 777; i++) a[i] = b[i] + n; return 0; }

// An array that only some iterations touch, or that a search leaves early, says nothing about the length.
LOOP(short_array) { L { a[i] = b[i]; if (i < 100) table[i] = b[i]; } return table[99]; }

// A distance beyond one strip is harmless only to a loop that is neither packed nor divided.
LOOP(far_apart) { L f[i + 300] = f[i] + 1; return 0; }
LOOP(single_precision) { L f[i] += g[i]; return 0; }
LOOP(narrow_values) { int t = 0; L t = x[i] + y[i] + (int)n, x[i] = t & 255; return t; }
LOOP(narrow_strided) { L if (g[i] > 5) f[2 * i] = g[i + 1] * 2; return 0; }

int main(void) {
  RUN(add); RUN(strided); RUN(reads_ahead); RUN(backwards); RUN(root); RUN(gather); RUN(scatter); RUN(multiply_add);
  RUN(index_as_data); RUN(conversions); RUN(integers); RUN(masked); RUN(two_arms); RUN(nested_conditions);
  RUN(selected); RUN(compress); RUN(expand); RUN(last_value); RUN(last_assigned); RUN(never_assigned);
  RUN(second_index); RUN(fixed_place); RUN(nest); RUN(same_row_each_time); RUN(bottom_tested);
  RUN(bottom_tested_unsigned); RUN(variable_step); RUN(int_counter); RUN(constant_length); RUN(short_array);
  RUN(far_apart); RUN(single_precision); RUN(narrow_values); RUN(narrow_strided);
}
