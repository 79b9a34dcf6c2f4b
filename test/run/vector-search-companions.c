// What the winning iteration of a search also assigns: values that the guarded block loads and computes itself, the
// index in another type, the signed element beside its magnitude, the new extreme itself, and a value that the
// iteration computed before the test and stored as well. Ties and strips of every length are met.
#include <math.h>
#include <stdio.h>

#define N 700
#define APART __attribute__((noinline))

double d[N], e[N], f[N];

APART double in_block(int n) {
  double m = -1e9, v = 0, k = -1;
  for (long j = 0; j < n; j++)
    if (d[j] > m) m = d[j], v = e[j] * 2, k = j;
  return m * 1e6 + v * 1e3 + k;
}

APART double signed_value(int n) {
  double m = -1, v = 0;
  for (long j = 0; j < n; j++)
    if (fabs(d[j]) > m) m = fabs(d[j]), v = d[j];
  return m * 1e3 + v;
}

APART double after_head(int n) {
  double m = -1e9, v = 0;
  for (long j = 0; j < n; j++)
    if (d[j] >= m) m = d[j], v = m * 3;
  return m + v;
}

APART double before_test(int n) {
  double m = -1e9, v = 0;
  for (long j = 0; j < n; j++) {
    double t = e[j] * 2;
    f[j] = t;
    if (d[j] > m) m = d[j], v = t;
  }
  return m + v + f[n > 0 ? n - 1 : 0];
}

int main(void) {
  for (int i = 0; i < N; i++) {
    d[i] = (i * 37 % 101) - 50;
    e[i] = i % 13;
  }
  d[N - 5] = -d[N - 9] * 2;
  for (int n = 0; n <= N; n += n < 70 ? 1 : 97)
    printf("%d %g %g %g %g\n", n, in_block(n), signed_value(n), after_head(n), before_test(n));
  return 0;
}
