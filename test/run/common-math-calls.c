// A sine and a cosine that share a call.
// FLAGS: -fno-math-errno
// QX-FLAGS: -ffast-math

#include <math.h>
#include <stdio.h>

volatile double angle = 0.7;

int main(void) {
  const double x = angle;
  const float single = x;
  const long double wide = x;
  printf("%.6f\n", cos(x) - 2 * sin(x));
  printf("%.4f\n", sinf(single) - 2 * cosf(single));
  printf("%.6Lf\n", sinl(wide) - 2 * cosl(wide));
}
