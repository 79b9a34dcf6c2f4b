// A vector square root that is divided by may become a reciprocal root, but one that is also read as a value keeps its
// call: x * rsqrt(x) is not the root of 0.

#include <math.h>
#include <stdio.h>

enum { N = 70 };
static double x[N], y[N], root[N], quotient[N], product[N];
static float xf[N], rootf[N], quotientf[N];

__attribute__((noinline)) static void read_and_divided(void) {
  for (int i = 0; i < N; i++) {
    double s = sqrt(x[i]);
    root[i] = s;
    quotient[i] = y[i] / s;
  }
}

__attribute__((noinline)) static void divided_only(void) {
  for (int i = 0; i < N; i++) quotient[i] = y[i] / sqrt(x[i] + 1);
}

__attribute__((noinline)) static void multiplied_only(void) {
  for (int i = 0; i < N; i++) product[i] = y[i] * sqrt(x[i]);
}

__attribute__((noinline)) static void read_and_divided_float(void) {
  for (int i = 0; i < N; i++) {
    float s = sqrtf(xf[i]);
    rootf[i] = s;
    quotientf[i] = 3 / s + s;
  }
}

int main(void) {
  for (int i = 0; i < N; i++) {
    x[i] = i % 3 == 0 ? 0.0 : i * 0.25;
    xf[i] = i % 4 == 0 ? 0.0f : i * 0.5f;
    y[i] = i + 1;
  }
  read_and_divided();
  double roots = 0, quotients = 0;
  for (int i = 0; i < N; i++) roots += root[i], quotients += i % 3 ? quotient[i] : 0;
  printf("%.6g %.6g %.6g %.6g\n", root[0], root[4], roots, quotients);

  divided_only();
  multiplied_only();
  double sums[2] = {0, 0};
  for (int i = 0; i < N; i++) sums[0] += quotient[i], sums[1] += product[i];
  printf("%.6g %.6g %.6g\n", sums[0], sums[1], product[0]);

  read_and_divided_float();
  float rootsf = 0;
  for (int i = 0; i < N; i++) rootsf += rootf[i];
  printf("%.5g %.5g %.5g %.5g\n", rootf[0], rootf[8], rootsf, quotientf[1]);
}
