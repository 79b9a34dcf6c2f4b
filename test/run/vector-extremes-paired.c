// A loop that keeps the greatest and the least of the same values in two variables, the second tested only when the
// first does not change. The two may only be found apart when they start out equal: otherwise a value that raises the
// greater is kept from the lesser, which the vector code would miss.
#include <math.h>
#include <stdio.h>

#define N 300
double a[N];
float f[N];

#define SPAN(name, start)                                                 \
  __attribute__((noinline)) void name(int n, double* high, double* low) { \
    start;                                                                \
    for (int i = 0; i < n; i++) {                                         \
      if (a[i] > mx)                                                      \
        mx = a[i];                                                        \
      else if (a[i] < mn)                                                 \
        mn = a[i];                                                        \
    }                                                                     \
    *high = mx, *low = mn;                                                \
  }

SPAN(from_copy, double mx = a[0]; double mn = mx)
SPAN(from_constants, double mx = 0.5; double mn = 0.5)
// The first value raises the greater, so the lesser never sees it.
SPAN(from_different, double mx = a[0] - 1; double mn = a[0] + 1)

// The values compared are floats widened once, through a copy that both tests read.
__attribute__((noinline)) void widened(int n, double* high, double* low) {
  double mx = f[0], mn = mx;
  for (int i = 0; i < n; i++) {
    const double v = f[i];
    if (v > mx)
      mx = v;
    else if (v < mn)
      mn = v;
  }
  *high = mx, *low = mn;
}

// The lesser kept by a library minimum or by a select, and one that keeps the greater as well, which is no pair.
#define KEEP(name, lesser)                                                \
  __attribute__((noinline)) void name(int n, double* high, double* low) { \
    double mx = a[0], mn = mx;                                            \
    for (int i = 0; i < n; i++)                                           \
      if (a[i] > mx)                                                      \
        mx = a[i];                                                        \
      else                                                                \
        mn = lesser;                                                      \
    *high = mx, *low = mn;                                                \
  }

KEEP(by_fmin, fmin(mn, a[i]))
KEEP(by_select, a[i] < mn ? a[i] : mn)
KEEP(both_greater, fmax(mn, a[i]))

int main(void) {
  for (int i = 0; i < N; i++) f[i] = a[i] = (i * 37 % 101) - 50.25 + (i % 7 == 3 ? i : 0);
  for (int n = 1; n <= N; n += 23) {
    double h1, l1, h2, l2, h3, l3, h4, l4, h5, l5, h6, l6, h7, l7;
    from_copy(n, &h1, &l1);
    from_constants(n, &h2, &l2);
    from_different(n, &h3, &l3);
    widened(n, &h4, &l4);
    by_fmin(n, &h5, &l5);
    by_select(n, &h6, &l6);
    both_greater(n, &h7, &l7);
    printf("%d: %g %g  %g %g  %g %g  %g %g  %g %g  %g %g  %g %g\n", n, h1, l1, h2, l2, h3, l3, h4, l4, h5, l5, h6, l6,
           h7, l7);
  }
}
