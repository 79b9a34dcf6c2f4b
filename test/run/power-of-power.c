// A power of a power becomes one power with the exponents multiplied only where the outer exponent is whole:
// pow(pow(-3, 2), 0.5) is 3, where pow(-3, 1) would be -3.

#include <math.h>
#include <stdio.h>

__attribute__((noinline)) static double both_unknown(double x, double b, double c) { return pow(pow(x, b), c); }
__attribute__((noinline)) static double half(double x, double b) { return pow(pow(x, b), 0.5); }
__attribute__((noinline)) static float quarter(float x, float b) { return powf(powf(x, b), 0.25f); }
__attribute__((noinline)) static double whole(double x, double b) { return pow(pow(x, b), 3.0); }
__attribute__((noinline)) static double nested(double x, double b) { return pow(pow(pow(x, b), 2.0), -1.0); }

int main(void) {
  volatile double x = -3.0, b = 2.0, c = 0.5;
  volatile float xf = -2.0f, bf = 4.0f;
  printf("%g %g %g\n", both_unknown(x, b, c), half(x, b), (double)quarter(xf, bf));
  printf("%g %g\n", whole(x, b), nested(x, b));
  volatile double odd = 3.0;
  printf("%g\n", whole(x, odd));
  return 0;
}
