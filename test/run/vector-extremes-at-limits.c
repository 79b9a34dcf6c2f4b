// Searches for an extreme, with and without its position, whose answers lie where a lane-wise search is easily led
// astray: elements and starts at the limits of their type, unsigned 64-bit values above the largest signed one, equal
// extremes in several strips (the first wins a strict test, the last one that holds on equality), a start that no
// element beats, a loop that leaves early, a mask, and floating values that are NaNs or zeros of either sign (no
// search here takes fmax or fmin over zeros, whose sign C leaves open).
// QX-FLAGS: -fno-fast-math
#include <limits.h>
#include <math.h>
#include <stdio.h>

#define N 1000
#define APART __attribute__((noinline))

int a[N], k[N];
long l[N];
unsigned long ul[N];
unsigned u[N];
float f[N];
double d[N];
int where;

// One search for the extreme and its position per function, each loop of its own: a test `array[i] relation m` over
// `n` elements (`cond` also holds), or over a strip of constant `length`.
#define SEARCH_AT(name, type, array, relation, cond)        \
  APART type name(int n, type m) {                          \
    int p = -7;                                             \
    for (int i = 0; i < n; i++)                             \
      if (cond && array[i] relation m) m = array[i], p = i; \
    where = p;                                              \
    return m;                                               \
  }
#define STRIP_AT(name, type, array, relation, length) \
  APART type name(type m) {                           \
    int p = -7;                                       \
    for (int i = 0; i < length; i++)                  \
      if (array[i] relation m) m = array[i], p = i;   \
    where = p;                                        \
    return m;                                         \
  }
// The extreme alone, as a select.
#define EXTREME(name, type, array, relation)                            \
  APART type name(int n, type m) {                                      \
    for (int i = 0; i < n; i++) m = array[i] relation m ? array[i] : m; \
    return m;                                                           \
  }

SEARCH_AT(max_first, int, a, >, 1)
SEARCH_AT(max_last, int, a, >=, 1)
SEARCH_AT(min_first, int, a, <, 1)
SEARCH_AT(min_last, int, a, <=, 1)
SEARCH_AT(min_masked, long, l, <, k[i])
SEARCH_AT(unsigned_max_at, unsigned long, ul, >, 1)
EXTREME(unsigned_max, unsigned long, ul, >)
EXTREME(unsigned_min, unsigned long, ul, <)
SEARCH_AT(unsigned_min_last, unsigned, u, <=, 1)
SEARCH_AT(float_max_at, float, f, >, 1)
SEARCH_AT(double_min_last, double, d, <=, 1)
EXTREME(double_max, double, d, >)

// Of one strip, whose length is a constant: the strip is never empty.
STRIP_AT(max_first_of_strip, int, a, >, 64)
STRIP_AT(min_last_of_strip, double, d, <=, 1)

APART double double_fmax(int n, double m) {
  for (int i = 0; i < n; i++) m = fmax(m, d[i]);
  return m;
}

APART float float_fmin(int n, float m) {
  for (int i = 0; i < n; i++) m = fminf(f[i], m);
  return m;
}

APART int max_until(int n, int m) {
  int p = -7;
  for (int i = 0; i < n; i++) {
    if (a[i] == 12345) break;
    if (a[i] > m) m = a[i], p = i;
  }
  where = p;
  return m;
}

APART long magnitude_at(int n) {
  int m = 0, v = 0, p = -1;
  for (int i = 0; i < n; i++) {
    int x = a[i] < 0 ? -a[i] : a[i];
    if (x > m) m = x, v = a[i], p = i;
  }
  where = p;
  return (long)v * 3 + m;
}

static const int lengths[] = {0, 1, 5, 64, 65, 127, 128, 129, 300, N};

#define INT(e) printf(" %lld@%d", (long long)(e), where)
#define REAL(e) (r = (e), printf(" %g%s@%d", r, signbit(r) ? "-" : "", where))

static void searches(void) {
  double r;
  for (int q = 0; q < sizeof lengths / sizeof *lengths; q++) {
    const int n = lengths[q];
    printf("%d:", n);
    INT(max_first(n, INT_MIN)), INT(max_last(n, INT_MIN)), INT(min_first(n, INT_MAX)), INT(min_last(n, INT_MAX));
    INT(max_first(n, 50)), INT(max_last(n, 50)), INT(min_first(n, -50)), INT(min_last(n, -50));
    INT(min_masked(n, LONG_MAX)), INT(min_masked(n, 0));
    INT(unsigned_max_at(n, 0)), INT(unsigned_max_at(n, ULONG_MAX)), INT(unsigned_max(n, 0));
    INT(unsigned_max(n, 1UL << 63)), INT(unsigned_min(n, ULONG_MAX)), INT(unsigned_min_last(n, UINT_MAX));
    REAL(float_max_at(n, -INFINITY)), REAL(float_max_at(n, NAN)), REAL(float_max_at(n, -0.0f));
    REAL(float_max_at(n, 0.0f)), REAL(double_min_last(n, INFINITY)), REAL(double_min_last(n, 0.0));
    REAL(double_min_last(n, -0.0)), REAL(double_max(n, -INFINITY)), REAL(double_max(n, NAN));
    REAL(double_max(n, -0.0)), REAL(double_max(n, 0.0));
    INT(max_until(n, INT_MIN)), INT(magnitude_at(n));
    INT(max_first_of_strip(n - 300)), INT(max_first_of_strip(INT_MIN)), INT(max_first_of_strip(INT_MAX));
    REAL(min_last_of_strip(n - 300.0)), REAL(min_last_of_strip(-0.0));
    printf("\n");
  }
}

// fmax and fmin pass over NaNs: with every element one the start stays, and a NaN start gives way to any number.
static void nan_searches(void) {
  double r;
  for (int i = 0; i < N; i++) f[i] = NAN, d[i] = NAN;
  for (int j = 0; j < 2; j++) {
    for (int q = 0; q < sizeof lengths / sizeof *lengths; q++) {
      const int n = lengths[q];
      printf("%d:", n);
      REAL(double_fmax(n, 2.5)), REAL(double_fmax(n, NAN)), REAL(float_fmin(n, -1.5f)), REAL(float_fmin(n, NAN));
      printf("\n");
    }
    f[100] = -9, d[150] = 7;
  }
}

int main(void) {
  for (int i = 0; i < N; i++) {
    a[i] = (i * 37) % 101 - 50, k[i] = i % 3 != 1, l[i] = ((i * 7919) % 1009 - 500) * 1000000007L;
    ul[i] = i * 0x9e3779b97f4a7c15UL, u[i] = (i * 977) % 65536 + 5;
    f[i] = (i * 31) % 97 - 40, d[i] = (i * 53) % 89 - 44;
  }
  searches();
  for (int i = 0; i < N; i++) {
    a[i] = i % 200 == 3 ? INT_MIN : i % 300 == 7 ? INT_MAX : i % 5;
    l[i] = i % 250 == 9 ? LONG_MIN : i, ul[i] = i % 333 == 2 ? ULONG_MAX : i, u[i] = i % 400 == 11 ? 0 : i + 1;
    f[i] = i % 2 ? 0.0f : -0.0f, d[i] = i % 150 == 4 ? NAN : i % 2 ? -0.0 : 0.0;
  }
  a[612] = 12345;
  searches();
  nan_searches();
}
