// Statements that read the value of a recurrence in a conditional block of their own, before the recurrence's step,
// where they wait for its vector, and after it: each runs under its own block's mask, while the recurrence goes on
// through every element.
#include "Inputs/loops.h"

LOOP(reader_after_step) { double s = 1; L { s = s + c[i]; if (x[i] > 0) a[i] = s * 2; } return s; }
LOOP(reader_before_step) { double s = 1; L { if (x[i] > 0) a[i] = s; s = s + c[i]; } return s; }
LOOP(readers_on_both_sides) {
  double s = 1;
  L { if (y[i] > 15) b[i] = s; s = s * 0.5 + c[i]; if (x[i] < 0) a[i] = s; }
  return s;
}
LOOP(float_reader_in_else) { float s = 2; L { s = s - g[i]; if (x[i] > 100) f[i] = 0; else f[i] = s; } return s; }

int main(void) {
  RUN(reader_after_step); RUN(reader_before_step); RUN(readers_on_both_sides); RUN(float_reader_in_else);
}
