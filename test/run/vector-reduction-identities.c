// Sums whose every lane starts from the identity of addition: a sum of negative zeros is a negative zero, in whole
// strips, short ones and under a mask.
#include <stdio.h>

#define APART __attribute__((noinline))
enum { N = 70 };
double d[N];
float f[N];
int keep[N];

APART double sum(const double* a, int n, double s) { for (int i = 0; i < n; i++) s += a[i]; return s; }
APART float sumf(const float* a, int n, float s) { for (int i = 0; i < n; i++) s += a[i]; return s; }
APART double kept_sum(const double* a, int n, double s) { for (int i = 0; i < n; i++) if (keep[i]) s += a[i]; return s; }

static void show(double x) { printf(" %a", x); }

int main(void) {
  for (int i = 0; i < N; i++) d[i] = -0.0, f[i] = -0.0f, keep[i] = i % 3 == 1;
  static const int counts[] = {0, 1, 2, 7, 64, 70};
  for (unsigned k = 0; k < sizeof counts / sizeof *counts; k++) {
    int n = counts[k];
    printf("%d", n);
    show(sum(d, n, -0.0)), show(sum(d, n, 0.0)), show(sumf(f, n, -0.0f)), show(kept_sum(d, n, -0.0));
    printf("\n");
  }
}
