// 128-bit values kept in memory across calls, beside 64-bit ones: each slot must hold the whole value, and the
// frame's own words beside the slots must survive.
#include <math.h>
#include <stdio.h>

#define N 64
#define NOINLINE __attribute__((noinline))

float fa[N], fb[N], fx[N + 2], fy[N + 1];
double da[N], ds[N], dt[N], dy;
long double la[N], lx[N];
int exponent;

NOINLINE void mixed(long n, int k, float f) {
  float s = 0;
  for (long i = 0; i < n; i++) {
    dy = fma(ds[2 * i / 3], dt[i], da[i]);
    fy[i + 1] = frexpf(f, &exponent);
    fy[i] = ldexpf(f, (int)fa[i]);
    lx[i] = fb[i] * (0.5 * (la[i] + la[2 * i / 3]));
    fx[i + 2] = fx[i] - (long double)k;
    s = s * 0.5f + fa[i];
  }
  fy[0] += s;
}

int main(void) {
  for (int i = 0; i < N; i++) {
    fa[i] = (float)(i % 7) - 3, fb[i] = (float)i / 4, fx[i] = (float)i;
    da[i] = i * 0.25, ds[i] = i - 10.5, dt[i] = 1.0 / (i + 1), la[i] = (long double)i / 3;
  }
  mixed(N, 2, 3.5f);
  double sum = dy + exponent;
  for (int i = 0; i < N; i++) sum += fx[i] + fy[i] + (double)lx[i];
  printf("%.17g\n", sum);
  return 0;
}
