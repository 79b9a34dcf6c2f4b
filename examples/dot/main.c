// Fills two arrays and prints their dot product, which dot.c computes.
#include <stdio.h>
double dot(const double* a, const double* b, int n);
double a[300], b[300];
int main(void) {
  for (int i = 0; i < 300; i++) { a[i] = i; b[i] = 2; }
  printf("%g\n", dot(a, b, 300));
  return 0;
}
