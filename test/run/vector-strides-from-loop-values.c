// Accesses whose stride multiplies the index by a value that the loop computes itself, by a right shift, a division
// or a conversion from a double: no such value is computed again in front of the loop, so each access is gathered or
// scattered instead, and the loop still gives the scalar answer.
#include "Inputs/loops.h"

long s1 = 2, s2 = 5;
double fs = 1.5;

LOOP(shifted) {
  L {
    long k = s2 >> 1;
    a[i * k % 5 + i] = b[i] + 1;
  }
  return 0;
}
LOOP(divided_under_condition) {
  for (long i = 0; i < n / 3; i++)
    if (b[i] > 0) {
      long k = s2 / (s1 + 1);
      a[i * k + 1] = b[i];
    }
  return 0;
}
LOOP(divided) {
  for (long i = 0; i < n / 3; i++) a[i * (s2 / s1)] = b[i] * 2;
  return 0;
}
LOOP(converted) {
  for (long i = 0; i < n / 2; i++) a[i * (long)(fs * 1.0)] = b[i * (long)fs] + 3;
  return 0;
}

int main(void) {
  RUN(shifted);
  RUN(divided_under_condition);
  RUN(divided);
  RUN(converted);
}
