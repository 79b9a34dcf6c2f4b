// Under fast math fmod and pow are expanded too. The data are such that the results are exact all the same.
// FLAGS: -ffast-math
#include <math.h>
#include <stdio.h>

volatile double x = -7.5, y = 2.0;
volatile float large = 0x1p40f;

int main(void) {
  printf("%.2f %.2f %d\n", fmod(x, y), fmodf(-x, y), fmodf(large, 4) == 0);
  printf("%.6f %.6f %.6f %.6f %.6f\n", pow(x, 0), pow(x, 1), pow(x, 2), pow(x, 3), pow(x, 6));
  printf("%.1f %.1Lf %.3f\n", powf(y, 37), powl(y, 11), pow(y, -2));
}
