// Floating sums and products whose terms differ widely in size, so that adding them in any other order changes the
// last digits: where the arithmetic is to be done as written, the loops give the host's answer bit for bit.
#include <stdio.h>

#define N 1000
double a[N];
float f[N];

static double sum(int n) {
  double s = 0;
  for (int i = 0; i < n; i++) s += a[i];
  return s;
}

static float product(int n) {
  float p = 1;
  for (int i = 0; i < n; i++) p *= f[i];
  return p;
}

static double extreme(int n) {
  double m = a[0];
  for (int i = 0; i < n; i++) m = a[i] > m ? a[i] : m;
  return m;
}

int main(void) {
  for (int i = 0; i < N; i++) {
    a[i] = 1.0 / (i + 1) * ((i & 1) ? -1e10 : 1e-3);
    f[i] = 1.0f + (float)((i * 7) % 13 - 6) / 97.0f;
  }
  printf("%.17g\n%.9g\n%.17g\n", sum(N), product(N), extreme(N));
  for (int n = 0; n < 9; n++) printf("%d %.17g %.9g\n", n, sum(n), product(n));
  return 0;
}
