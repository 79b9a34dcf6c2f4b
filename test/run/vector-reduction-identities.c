// Sums and NaN-skipping extremes whose every lane starts from the identity of its operation: a sum of negative zeros
// is a negative zero, and fmin or fmax of nothing but NaNs is a NaN, in whole strips, short ones and under a mask. A
// difference s - t1 - t2 is a sum of the negated terms, whose zero has the sign that s - (t1 + t2) may not have.
#include <math.h>
#include <stdio.h>

#define APART __attribute__((noinline))
enum { N = 70 };
double d[N];
float f[N];
int keep[N];

APART double sum(const double* a, int n, double s) { for (int i = 0; i < n; i++) s += a[i]; return s; }
APART float sumf(const float* a, int n, float s) { for (int i = 0; i < n; i++) s += a[i]; return s; }
APART double kept_sum(const double* a, int n, double s) {
  for (int i = 0; i < n; i++) if (keep[i]) s += a[i];
  return s;
}
APART double difference(const double* a, int n, double s) { for (int i = 0; i < n; i++) s -= a[i]; return s; }
APART double kept_difference(const double* a, int n, double s) {
  for (int i = 0; i < n; i++) if (keep[i]) s = s - a[i];
  return s;
}
APART double least(const double* a, int n, double m) { for (int i = 0; i < n; i++) m = fmin(m, a[i]); return m; }
APART float greatestf(const float* a, int n, float m) { for (int i = 0; i < n; i++) m = fmaxf(m, a[i]); return m; }
APART double kept_greatest(const double* a, int n, double m) {
  for (int i = 0; i < n; i++) if (keep[i]) m = fmax(m, a[i]);
  return m;
}

static void show(double x) { printf(isnan(x) ? " nan" : " %a", x); }

int main(void) {
  for (int i = 0; i < N; i++) d[i] = -0.0, f[i] = -0.0f, keep[i] = i % 3 == 1;
  static const int counts[] = {0, 1, 2, 7, 64, 70};
  for (unsigned k = 0; k < sizeof counts / sizeof *counts; k++) {
    int n = counts[k];
    printf("%d", n);
    show(sum(d, n, -0.0)), show(sum(d, n, 0.0)), show(sumf(f, n, -0.0f)), show(kept_sum(d, n, -0.0));
    show(difference(d, n, -0.0)), show(kept_difference(d, n, -0.0));
    for (int i = 0; i < n; i++) d[i] = i % 3 == 1 ? 6.0 : i % 3 == 2 ? -6.0 : 0.0;
    show(difference(d, n, -0.0)), show(kept_difference(d, n, -0.0));
    for (int i = 0; i < n; i++) d[i] = NAN, f[i] = NAN;
    show(least(d, n, NAN)), show(greatestf(f, n, NAN)), show(least(d, n, 2.5)), show(kept_greatest(d, n, NAN));
    if (n) d[n / 2] = -1.5, f[n - 1] = 4.0f;
    show(least(d, n, NAN)), show(greatestf(f, n, NAN)), show(kept_greatest(d, n, NAN));
    for (int i = 0; i < N; i++) d[i] = -0.0, f[i] = -0.0f;
    printf("\n");
  }
}
