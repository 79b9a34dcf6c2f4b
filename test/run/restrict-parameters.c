// Loops through restrict-qualified pointer parameters, and through copies of them, which may reach the same memory
// as the parameter itself.
#include <stdio.h>

enum { SIZE = 700 };
double a[SIZE + 1], b[SIZE + 1];

__attribute__((noinline)) void apart(double* restrict p, const double* restrict q, int n) {
  for (int i = 0; i < n; i++) p[i] = q[i] * 2 + 1;
}

// Only p is restrict; q is read but never written.
__attribute__((noinline)) void one_restricted(double* restrict p, const double* q, int n) {
  for (int i = 0; i < n; i++) p[i] = q[i] + p[i];
}

// The copy is based on p, so each element depends on the one before it.
__attribute__((noinline)) void through_copy(double* restrict p, int n) {
  double* copy = p;
  for (int i = 0; i < n; i++) p[i + 1] = copy[i] + 1;
}

__attribute__((noinline)) void walked(double* restrict p, const double* restrict q, int n) {
  for (int i = 0; i < n; i++) *p++ = *q++ - 3;
}

static double sum(const double* data) {
  double total = 0;
  for (int i = 0; i <= SIZE; i++) total += data[i] * (i % 7 + 1);
  return total;
}

static void fill(void) {
  for (int i = 0; i <= SIZE; i++) a[i] = i % 13, b[i] = i % 5 - 2;
}

int main(void) {
  static const int lengths[] = {0, 1, 255, 256, 257, SIZE};
  for (unsigned k = 0; k < sizeof lengths / sizeof *lengths; k++) {
    const int n = lengths[k];
    fill();
    apart(a, b, n);
    one_restricted(b, a, n);
    printf("%d apart %g %g\n", n, sum(a), sum(b));
    fill();
    through_copy(a, n);
    printf("%d copy %g\n", n, sum(a));
    fill();
    walked(a, b, n);
    printf("%d walked %g\n", n, sum(a));
  }
  return 0;
}
