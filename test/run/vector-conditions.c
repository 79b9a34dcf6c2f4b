// Branches in vector loops: masks, branches that stay, and what must not run for elements outside the mask.
#include "Inputs/loops.h"

// nowhere has static storage and starts out null; volatile forces a read at run time, so the loops
// below cannot be compiled on the knowledge that it is null.
double place, *volatile nowhere;
int flag;
volatile long far = 1L << 33;

LOOP(either) { L if (b[i] > 9 || x[i] < -500) a[i] = c[i]; return 0; }
LOOP(booleans) { L y[i] = ((b[i] > 0) & (x[i] > 0)) + 2 * ((f[i] < 9) | (g[i] == 3)) + 4 * !(x[i] & 1); return 0; }
LOOP(ladder) { L if (x[i] > 500) a[i] = 1; else if (x[i] > 0) w[i] = 2; else if (b[i] < 0) f[i] = 3; else y[i] = 4; return 0; }
// The last store is reached from both arms: with x[i] > 0 and b[i] not above 0, or with x[i] <= 0
// and y[i] <= 9.
LOOP(shared_tail) { L { if (x[i] > 0) { a[i] = 1; if (b[i] > 0) continue; } else if (y[i] > 9) continue; w[i] = i; } return 0; }
// A NaN fails b[i] >= 1, so elements 3 and 256 must take the first arm; turning the test into b[i]
// < 1 would send them to the other.
LOOP(unordered) { b[3] = b[256] = __builtin_nan(""); L if (!(b[i] >= 1)) a[i] = 0.5; else w[i] = 1; b[3] = b[256] = 0; return 0; }
LOOP(unsigned_order) { L if ((unsigned)x[i] > 700 && (unsigned long)x[i] != 0) a[i] = (unsigned)x[i]; return 0; }
LOOP(merged_value) { L { double t = 4; if (x[i] > 0) t = b[i] / 2, w[i] = 0; a[i] = t; } return 0; }
LOOP(merged_constants) { L { int t; if (x[i] > 0) t = n, f[i] = 0; else t = 7, g[i] = 0; y[i] = t; } return 0; }
LOOP(uniform) { flag = n & 1; int u = flag; L { if (u) a[i] = b[i]; else w[i] = x[i]; f[i] = 1; } return 0; }
// The tests of n come out alike for all elements, those of x differ: with n = 300, positive x[i]
// copies b[i] and the rest set y[i] to 2.
LOOP(uniform_ladder) {
  L if (x[i] > 0) { if (n == 1) a[i] = 1; else if (n > 255) a[i] = b[i]; else a[i] = 3, w[i] = 1; } else if (n > 3) y[i] = 2;
  return 0;
}
LOOP(uniform_arms_branch) {
  flag = n & 1; int u = flag;
  L { if (u) { a[i] = b[i]; if (x[i] > 5) a[i] += 3; else w[i] = 1; } else if (x[i] & 1) a[i] = c[i]; else w[i] = 2; }
  return 0;
}
LOOP(uniform_under_mask) { L if (x[i] > 0) { if (n > 255) a[i] = b[i]; else if (y[i] > 5) w[i] = 0; f[i] = 1; } return 0; }

// The load must stay under the mask: p is null, so reading it ahead of the loop would fault even
// when no element passes.
LOOP(null_scalar) { double* p = nowhere; L if (x[i] > 5000) a[i] = *p; return 0; }
LOOP(null_array) { double* restrict p = nowhere; L if (x[i] > 5000) w[i] = p[i]; return 0; }
// Only element 200 may load, from b[0]; element 201 would already reach 2^33 doubles further on.
LOOP(one_element_in_reach) { long stride = far; L if (i == 200) a[i] = b[(i - 200) * stride]; return 0; }
LOOP(narrow_in_reach) { long stride = far; L if (y[i] == 7 && x[i] > 5000) f[i] = g[i * stride]; return 0; }
// At i = 0 the unsigned subscript wraps to 4294967280, so the first 16 elements must not load; i =
// 16 reads b[0].
LOOP(wrapping_subscript) { for (unsigned i = 0; i < n; i++) if (i >= 16) a[i] = b[i - 16]; return 0; }
LOOP(masked_gather) { L if (x[i] > 0) a[i] = b[x[i]]; return 0; }
LOOP(masked_division) { L if (x[i] % 4) y[i] = 1000 / (x[i] % 4); return 0; }

// The later element wins whichever test it passed: a hit on the first test at 40 and on the second
// at 50 returns c[50].
LOOP(last_of_two) { double t = -1; L { if (x[i] > 990) t = b[i], a[i] = 0; if (x[i] < -990) t = c[i], w[i] = 0; } return t; }
LOOP(last_constant) { int t = -1; L if (x[i] > 995) t = 5, a[i] = 0; return t; }
LOOP(last_position) { long k = -1; L if (x[i] > 900) k = i; return k; }
LOOP(last_narrow) { int t = -1; L if (y[i] == 7) t = x[i], f[i] = 0; return t; }
LOOP(last_single) { float t = -1; L if (y[i] == 7) t = g[i] + 1, f[i] = t; return t; }
LOOP(two_stores) { place = -1; L { if (x[i] > 990) place = b[i]; w[i] = 1; if (x[i] < -990) place = c[i]; } return place; }
LOOP(narrow_arms) { L if (x[i] > 0) f[i] = g[i] + 1, y[i] *= 3; else ix[i] = x[i] >> 1; return 0; }
LOOP(narrow_index) { for (int i = 0; i < (int)n; i++) if (x[i] > i) y[i] = 3 * i - 7; return 0; }
// k advances for taken elements only, so values are packed: hits at 2 and 5 fill places 0 and 1,
// and 2 is returned.
LOOP(compress_two) { int k = 0; L if (x[i] > 0) a[k] = b[i], y[k] = i, k++; return k; }
LOOP(counter_as_data) { long k = 5; L if (x[i] > 0) k += 3, w[i] = k; return k; }

// t is set before the exit, so the leaving element's value is returned although its a[i] is not
// stored.
LOOP(exit_value) { double t = -1; L { t = b[i] * 2; if (x[i] > 995) break; a[i] = t; } return t; }
LOOP(value_before_exit) { double t = -1; L { if (x[i] > 995) break; t = b[i] * 2; a[i] = t; } return t; }
LOOP(exit_at_strip_start) { double s = 0; x[256] = 9999; L { if (x[i] > 5000) break; s += b[i]; } return s; }
// Elements after the exit share a vector with earlier ones, yet their a[i] must stay untouched
// even where b[i] > 0.
LOOP(masked_after_exit) { long i; x[300] = 9999; for (i = 0; i < n; i++) { if (x[i] > 5000) break; if (b[i] > 0) a[i] = 0; } return i; }

int main(void) {
  RUN(either); RUN(booleans); RUN(ladder); RUN(shared_tail); RUN(unordered); RUN(unsigned_order); RUN(merged_value);
  RUN(merged_constants); RUN(uniform); RUN(uniform_ladder); RUN(uniform_arms_branch); RUN(uniform_under_mask); RUN(null_scalar); RUN(null_array);
  RUN(one_element_in_reach); RUN(narrow_in_reach); RUN(wrapping_subscript); RUN(masked_gather); RUN(masked_division);
  RUN(last_of_two); RUN(last_constant); RUN(last_position); RUN(last_narrow); RUN(last_single); RUN(two_stores);
  RUN(narrow_arms); RUN(narrow_index); RUN(compress_two); RUN(counter_as_data); RUN(exit_value);
  RUN(value_before_exit); RUN(exit_at_strip_start); RUN(masked_after_exit);
}
