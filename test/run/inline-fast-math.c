// Under fast math fmod and pow are expanded too, where the sequence gives the exact result, and the results are exact.
// FLAGS: -ffast-math
#include <math.h>
#include <stdio.h>

volatile double x = -7.5, y = 2.0;
volatile float large = 0x1p40f;
// Quotients whose product with the divisor rounds, or too large for any integer: fmod stays exact all the same.
volatile double huge = 1e18, larger = 1e20, seven = 7, tenth = 0.3;
volatile float billion = 1e9f, ten_billion = 1e10f, three = 3;

// Quotients that round up to the next whole number (1.5 / 0.1 to 15): the remainder still has the sign of x and less
// than the magnitude of y, in a vectorised loop and alone.
enum { PAIRS = 12, PAIRS_FAR = 8 };
double left[PAIRS] = {1.5, 2.5, -1.5, 0.3, 7.0, -7.0, 1.0, 10.0, 4.2, -4.2, 0.7, 100.0};
double right[PAIRS] = {0.1, -0.1, 0.1, 0.1, 0.7, 0.7, 0.2, 0.1, 0.6, -0.6, 0.1, 0.01};
double rest[PAIRS];
double far[PAIRS_FAR], far_rest[PAIRS_FAR];
float left_single[PAIRS], right_single[PAIRS], rest_single[PAIRS];

static int within(double rest, double x, double y) {
  return x < 0 ? rest <= 0 && rest > -fabs(y) : rest >= 0 && rest < fabs(y);
}

int main(void) {
  printf("%.2f %.2f %d\n", fmod(x, y), fmodf(-x, y), fmodf(large, 4) == 0);
  printf("%.6f %.6f %.6f %.6f %.6f\n", pow(x, 0), pow(x, 1), pow(x, 2), pow(x, 3), pow(x, 6));
  printf("%.1f %.1Lf %.3f\n", powf(y, 37), powl(y, 11), pow(y, -2));
  for (int i = 0; i < PAIRS; i++) rest[i] = fmod(left[i], right[i]);
  for (int i = 0; i < PAIRS; i++) {
    left_single[i] = (float)left[i];
    right_single[i] = (float)right[i];
  }
  for (int i = 0; i < PAIRS; i++) rest_single[i] = fmodf(left_single[i], right_single[i]);
  for (int i = 0; i < PAIRS; i++) {
    volatile double alone_x = left[i], alone_y = right[i];
    printf("%d%d%d ", within(rest[i], left[i], right[i]), within(fmod(alone_x, alone_y), alone_x, alone_y),
           within(rest_single[i], left_single[i], right_single[i]));
  }
  printf("\n");
  printf("%g %g %g %g\n", fmod(huge, seven), fmod(larger, seven), (double)fmodf(billion, three),
         (double)fmodf(ten_billion, three));
  for (int i = 0; i < PAIRS_FAR; i++) far[i] = 1e17 + i * 1e16;
  for (int i = 0; i < PAIRS_FAR; i++) far_rest[i] = fmod(far[i], tenth);
  for (int i = 0; i < PAIRS_FAR; i++) printf("%.4f ", far_rest[i]);
  printf("\n");
}
