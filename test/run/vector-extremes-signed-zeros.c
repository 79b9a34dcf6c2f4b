// A search for the greatest or the least float keeps the zero that the loop keeps: a strict test the first of the
// zeros, which compare equal, and a test that holds on equality too the last. The first zero and the last lie in other
// lanes than the zeros of the other sign, and beyond the first strip.
#include <math.h>
#include <stdio.h>

#define N 700
#define APART __attribute__((noinline))

float f[N];
double d[N];
int chosen[N];

// Each search over the elements of `x`, of type T.
#define SEARCHES(T, x)           \
  APART T x##_max_first(int n) { \
    T m = -INFINITY;             \
    for (int i = 0; i < n; i++)  \
      if (x[i] > m) m = x[i];    \
    return m;                    \
  }                              \
  APART T x##_max_last(int n) {  \
    T m = -INFINITY;             \
    for (int i = 0; i < n; i++)  \
      if (x[i] >= m) m = x[i];   \
    return m;                    \
  }                              \
  APART T x##_min_first(int n) { \
    T m = INFINITY;              \
    for (int i = 0; i < n; i++)  \
      if (x[i] < m) m = x[i];    \
    return m;                    \
  }                              \
  APART T x##_min_last(int n) {  \
    T m = INFINITY;              \
    for (int i = 0; i < n; i++)  \
      if (m >= x[i]) m = x[i];   \
    return m;                    \
  }

SEARCHES(float, f)
SEARCHES(double, d)

APART float selected_max_first(int n) {
  float m = -INFINITY;
  for (int i = 0; i < n; i++) m = f[i] > m ? f[i] : m;
  return m;
}

APART float selected_min_last(int n) {
  float m = INFINITY;
  for (int i = 0; i < n; i++) m = f[i] <= m ? f[i] : m;
  return m;
}

APART double strided_max(int n) {
  double m = -1;
  for (int i = 0; i < n; i++)
    if (d[2 * i] > m) m = d[2 * i];
  return m;
}

APART float chosen_max(int n) {
  float m = -INFINITY;
  for (int i = 0; i < n; i++)
    if (chosen[i] && f[i] > m) m = f[i];
  return m;
}

// The search ends at the first element above 5.
APART double min_before_stop(int n) {
  double m = INFINITY;
  for (int i = 0; i < n; i++) {
    if (d[i] > 5) break;
    if (d[i] <= m) m = d[i];
  }
  return m;
}

APART double max_and_place(int n, int* at) {
  double m = -1;
  for (int i = 0; i < n; i++)
    if (d[i] > m) m = d[i], *at = i;
  return m;
}

static char sign(double x) { return x != 0 ? '?' : signbit(x) ? '-' : '+'; }

int main(void) {
  static const int sizes[] = {2, 5, 17, 64, 65, 255, 256, 257, 300, 511, 699};
  for (int negative_first = 0; negative_first < 2; negative_first++)
    for (int first = 1; first < 5; first++)
      for (int k = 0; k < sizeof sizes / sizeof *sizes; k++) {
        const int n = sizes[k];
        const double early = negative_first ? -0.0 : 0.0, other = -early;
        // The greatest is a zero: the other values lie below.
        for (int i = 0; i < N; i++) d[i] = i % 7 == 3 ? -2.0 : other;
        for (int i = 0; i < first && i < n; i++) d[i] = -3.0;
        if (first < n) d[first] = early;
        if (n > 2) d[n - 2] = early;
        for (int i = 0; i < N; i++) f[i] = (float)d[i], chosen[i] = i % 5 != 1;
        int at = -1;
        const double m = max_and_place(n, &at);
        printf("%d %d %3d: max %c%c%c%c %c %c %c %c %d ", negative_first, first, n, sign(f_max_first(n)),
               sign(f_max_last(n)), sign(d_max_first(n)), sign(d_max_last(n)), sign(selected_max_first(n)),
               sign(strided_max(n / 2)), sign(chosen_max(n)), sign(m), at);
        // And now the least is a zero.
        for (int i = 0; i < N; i++) d[i] = d[i] == 0 ? d[i] : -d[i];
        for (int i = 0; i < N; i++) f[i] = (float)d[i];
        printf("min %c%c%c%c %c ", sign(f_min_first(n)), sign(f_min_last(n)), sign(d_min_first(n)), sign(d_min_last(n)),
               sign(selected_min_last(n)));
        // The search that stops early sees neither the last zero nor the values behind it.
        d[n - 1 - n / 4] = 9;
        printf("%c\n", sign(min_before_stop(n)));
      }
  return 0;
}
