// Nests whose outer loop is divided, or keeps a short inner loop's elements in a register.
#include "Inputs/loops.h"

long levels[40][600];

#define SHORT for (int i = 0; i < 200; i++)
#define OUTER for (int j = 0; j < n % 7; j++)

LOOP(counter_started_in_another_piece) {
  unsigned long sum = 0;
  L levels[i % 40][i] = x[i];
  L {
    sum = sum * 31 + w[i] + (long)a[i];
    for (int k = 0; k < 40; k++) sum += levels[k][i];
  }
  return sum >> 20;
}

// Whatever else may see or change the elements keeps them in memory.
__attribute__((noinline)) void meddle(int j) { a[j] += a[j + 1]; }
LOOP(call_between_rows) { OUTER { SHORT a[i] += b[i + j]; meddle(j); } return 0; }
LOOP(copy_between_rows) { OUTER { SHORT a[i] += b[i + j]; memcpy(a + j, c, n); } return 0; }
LOOP(store_between_rows) { OUTER { SHORT a[i] += b[i + j]; a[j] = 1; } return 0; }
LOOP(shifted_rows) { OUTER SHORT a[i] = a[i + 1] + b[i + j]; return 0; }
LOOP(masked_rows) { OUTER SHORT if (b[i + j] > 0) a[i] += c[i]; return 0; }
LOOP(some_rows) { OUTER if (x[j] > 0) SHORT a[i] += b[i + j]; return 0; }

LOOP(triangle) { OUTER for (long i = j; i < n; i++) a[i] += b[i - j]; return 0; }
LOOP(row_totals) {
  for (int j = 0; j < 300; j++) {
    double s = b[j] * c[j] + f[j];
    for (int i = 0; i < n % 300; i++) s += b[i + j];
    a[j] = s * c[j] + g[j] * f[j];
  }
  return 0;
}

// A total kept in a vector for the whole nest must start afresh with each row, where it is set.
double row_total;
LOOP(total_set_for_each_row) {
  for (int j = 0; j < 40; j++) {
    row_total = 0;
    SHORT row_total += b[i + j];
    a[j] = row_total;
  }
  return 0;
}

int main(void) {
  RUN(counter_started_in_another_piece); RUN(call_between_rows); RUN(copy_between_rows); RUN(store_between_rows);
  RUN(shifted_rows); RUN(masked_rows); RUN(some_rows); RUN(triangle); RUN(row_totals);
  RUN(total_set_for_each_row);
}
