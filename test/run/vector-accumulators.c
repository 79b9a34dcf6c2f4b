// Totals of inner reductions that stay in a vector register, and the things that must bring them back.

#include "Inputs/vector-kernels.h"

// Defines one function for each kernel in a list and runs it first with no rows and then with all
// ROWS. The kernels differ in what happens to the inner total between rows: it is read, stored,
// restarted or left behind by a break. Results leave through the return value and through the
// global arrays, which main prints after each run.
enum { ROWS = 5, COLUMNS = 300 };
long table[ROWS][COLUMNS], totals[ROWS], global_total;
double real_table[ROWS][COLUMNS], real_totals[ROWS];

#define EACH_ROW for (long j = 0; j < rows; ++j)
// Without a test for an empty row, which would bring copies of the total with it.
#define EACH_COLUMN for (long i = 0; i < COLUMNS; ++i)
// With no rows, a body made only of EACH_ROW loops returns the starting values: 3 - 1 + (long)(2 *
// 0.5) = 3.
#define KERNEL(name, body)                      \
  NOINLINE long name(long rows) { \
    long s = 3, t = -1;                         \
    double x = 0.5;                             \
    body;                                       \
    return s + t + (long)(2 * x);               \
  }

// A body with a comma outside parentheses would split into two macro arguments, hence the
// parentheses in bitwise. left_early sums rows 0 to 2, as totals[j] starts at j.
#define KERNELS(X)                                                                             \
  X(whole_nest, EACH_ROW EACH_COLUMN s += table[j][i])                                         \
  X(subtracted, EACH_ROW EACH_COLUMN x -= real_table[j][i])                                    \
  X(bitwise, EACH_ROW EACH_COLUMN (s ^= table[j][i], t &= table[j][i] | 0xf0f0))               \
  X(read_outside, EACH_ROW { EACH_COLUMN s |= table[j][i] & 8 << j; t += s; })                 \
  X(stored_outside, EACH_ROW { EACH_COLUMN s += table[j][i]; totals[j] = s; })                 \
  X(restarted, EACH_ROW { s = j; EACH_COLUMN s += table[j][i]; })                              \
  X(left_early, EACH_ROW { EACH_COLUMN s += table[j][i]; if (totals[j] == 2) break; })         \
  X(two_nests, EACH_ROW EACH_COLUMN s += table[j][i]; EACH_ROW EACH_COLUMN s += table[j][i] * 3) \
  X(in_memory, EACH_ROW EACH_COLUMN real_totals[j] += real_table[j][i])                        \
  X(short_rows, EACH_ROW for (long i = 0; i < 100; ++i) real_totals[j] += real_table[j][i])    \
  X(into_global, EACH_COLUMN s += table[1][i]; global_total = s; s = 0)

KERNELS(KERNEL)

#define RUN_NEST(name, body)                                                                     \
  for (int size = 0; size < 2; ++size) {                                                         \
    for (int j = 0; j < ROWS; ++j) real_totals[j] = totals[j] = j;                               \
    const long result = name(size * ROWS);                        \
    printf("%s %ld %ld %g %ld\n", #name, result, totals[3], real_totals[3], global_total);       \
  }

int main(void) {
  for (int j = 0; j < ROWS; ++j)
    for (int i = 0; i < COLUMNS; ++i) real_table[j][i] = table[j][i] = (int)next_random();
  // into_global comes last, so the other kernels print global_total as 0.
  KERNELS(RUN_NEST)
}
