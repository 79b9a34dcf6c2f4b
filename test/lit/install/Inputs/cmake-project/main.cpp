/*
 * Scales 0 to 99 through a C function and prints the sum, 4950 for factor 1.
 */
#include <stdio.h>
#include <stdlib.h>

extern "C" void scale(double* a, const double* b, int n, double factor);

int main(int argc, char** argv) {
  static double a[100], b[100];
  for (int i = 0; i < 100; i++) b[i] = i;
  // The division is in integers: an argument of 3 gives factor 1.
  scale(a, b, 100, argc > 1 ? atoi(argv[1]) / 2 : 1);
  double sum = 0;
  for (int i = 0; i < 100; i++) sum += a[i];
  printf("sum %g\n", sum);
  return 0;
}
