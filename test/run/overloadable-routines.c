// Routines overloaded in C under `overloadable`, local and external, and the type-generic maths of <tgmath.h> that is
// built on them: each overload is a routine of its own.
#include <stdio.h>
#include <tgmath.h>

static int __attribute__((overloadable)) twice(int x) { return 2 * x; }
static double __attribute__((overloadable)) twice(double x) { return 2.5 * x; }
int __attribute__((overloadable)) pick(float x) { return x > 0 ? 1 : -1; }
int __attribute__((overloadable)) pick(long x) { return x > 0 ? 2 : -2; }

int main(void) {
  float f = 2.0f;
  double d = 2.0;
  _Complex double z = -4.0;
  printf("%d %.2f %d %d\n", twice(3), twice(3.0), pick(1.0f), pick(-1L));
  printf("%.7f %.15f %.6f %.6f %.3f\n", (double)sqrt(f), sqrt(d), (double)cos(f), pow(d, 10), cimag(sqrt(z)));
  return 0;
}
