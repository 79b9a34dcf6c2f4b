// The pointer fields of what a parameter points to, and the pointers that it points to, may reach one array, as the
// parameters themselves may.

#include <stdio.h>

#define APART __attribute__((noinline))

struct span {
  double* from;
  double* to;
  long count;
};

// Fields of what a parameter points to.
APART void scale(struct span* s) {
  for (long i = 0; i < s->count; i++) s->to[i] = s->from[i] * 2.0;
}

// Pointers that a parameter points to.
APART void scale_through(double** to, double** from, long n) {
  for (long i = 0; i < n; i++) (*to)[i] = (*from)[i] * 2.0;
}

static double checksum(const double* a, int n) {
  double sum = 0;
  for (int i = 0; i < n; i++) sum += a[i] * (i % 13 + 1);
  return sum;
}

int main(void) {
  double a[600];
  for (int i = 0; i < 600; i++) a[i] = 1 + i % 7;
  struct span ahead = {a, a + 1, 500};
  scale(&ahead);
  printf("%.6g\n", checksum(a, 600));

  for (int i = 0; i < 600; i++) a[i] = 1 + i % 5;
  struct span behind = {a + 3, a, 500};
  scale(&behind);
  printf("%.6g\n", checksum(a, 600));

  for (int i = 0; i < 600; i++) a[i] = 1 + i % 3;
  double* to = a + 2;
  double* from = a;
  scale_through(&to, &from, 400);
  printf("%.6g\n", checksum(a, 600));
  return 0;
}
