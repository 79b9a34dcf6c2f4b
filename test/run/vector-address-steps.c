// Accesses whose address is itself a loop index, a pointer or a byte offset that steps by a fixed amount, next to
// those whose address is a linear form of the index: each strip starts where the index stands and steps by its
// increment, forwards, backwards, by several elements, by an amount known only at run time and through a narrow
// counter.
#include "Inputs/loops.h"

LOOP(pointer_walk) {
  double* p = a;
  const double* q = b;
  L *p++ = *q++ + 2;
  return 0;
}
LOOP(index_back) {
  for (long i = n - 1; i >= 0; i -= 2) a[i] = b[i] * 3;
  return 0;
}
LOOP(back_by_variable) {
  const long k = 2 + n % 3;
  long j = SIZE - 1;
  for (long i = 0; i < n / 3; i++, j -= k) a[j] = b[i] * 3 + a[j];
  return j;
}
LOOP(pointer_by_three) {
  float* p = f;
  for (long i = 0; i < n / 3; i++, p += 3) *p = g[i] + *p;
  return 0;
}
LOOP(int_pointer_offset) {
  int* p = x + 7;
  for (int i = 0; i < (int)n - 7; i++) p[i] = y[i] - p[i];
  return 0;
}
LOOP(linear_twice) { L w[2 * i + 1] = x[i] + w[2 * i]; return 0; }
LOOP(both_forms) {
  const double* q = c + 1;
  for (long i = 0; i + 1 < n; i++) a[i] = *q++ + b[3 * (i / 2)];
  return 0;
}
LOOP(compress_by_counter) {
  int j = 3;
  L if (b[i] > 0) a[j++] = b[i];
  return j;
}
LOOP(fixed_target) { L a[5] = b[i] + c[i]; return a[5]; }

int main(void) {
  RUN(pointer_walk);
  RUN(index_back);
  RUN(back_by_variable);
  RUN(pointer_by_three);
  RUN(int_pointer_offset);
  RUN(linear_twice);
  RUN(both_forms);
  RUN(compress_by_counter);
  RUN(fixed_target);
}
