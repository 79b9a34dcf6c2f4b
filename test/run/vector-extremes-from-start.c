// A search for an extreme starts each element from the variable's value before the loop. A start that no element
// beats stays, and so does its position; one that an element equals gives way where equal elements win. A NaN start
// stays for a compare, which no element passes, and gives way in fmax, which passes over it.
// QX-FLAGS: -fno-fast-math
#include <math.h>
#include <stdio.h>

#define N 300
#define APART __attribute__((noinline))

int a[N];
double d[N];
int where;

APART int max_from(int m, int n) {
  for (int i = 0; i < n; i++)
    if (a[i] > m) m = a[i];
  return m;
}

// Of one strip: the extreme and the start meet in a select.
APART int max_of_strip(int m) {
  for (int i = 0; i < 200; i++)
    if (a[i] > m) m = a[i];
  return m;
}

APART unsigned min_of_strip(unsigned m) {
  for (int i = 0; i < 100; i++)
    if ((unsigned)a[i] < m) m = a[i];
  return m;
}

APART int max_at(int m, int n) {
  int k = -1;
  for (int i = 0; i < n; i++)
    if (a[i] > m) {
      m = a[i];
      k = i;
    }
  where = k;
  return m;
}

APART int max_at_or_after(int m, int n) {
  int k = -1;
  for (int i = 0; i < n; i++)
    if (a[i] >= m) {
      m = a[i];
      k = i;
    }
  where = k;
  return m;
}

APART void max_into(int* p, int n) {
  for (int i = 0; i < n; i++)
    if (a[i] > *p) *p = a[i];
}

APART int min_select(int m, int n) {
  for (int i = 0; i < n; i++) m = a[i] < m ? a[i] : m;
  return m;
}

APART int max_of_odd(int m, int n) {
  for (int i = 0; i < n; i++)
    if (a[i] & 1) m = a[i] > m ? a[i] : m;
  return m;
}

APART double fmax_from(double m, int n) {
  for (int i = 0; i < n; i++) m = fmax(m, d[i]);
  return m;
}

APART double select_from(double m, int n) {
  for (int i = 0; i < n; i++) m = d[i] > m ? d[i] : m;
  return m;
}

int main(void) {
  for (int i = 0; i < N; i++) a[i] = (i * 37) % 101 - 50, d[i] = a[i] / 4.0;
  const int starts[] = {-1000, 49, 50, 1000};
  const int lengths[] = {1, 7, 256, N};
  for (int s = 0; s < 4; s++)
    for (int l = 0; l < 4; l++) {
      const int m = starts[s], n = lengths[l];
      const int strip = max_of_strip(m);
      const unsigned unsigned_strip = min_of_strip(m);
      int stored = m;
      max_into(&stored, n);
      const int at = max_at(m, n), first = where, at_or_after = max_at_or_after(m, n), last = where;
      printf("%d %d: %d %u %d %d %d %d %d %d %d %d %d %g %g\n", m, n, strip, unsigned_strip, max_from(m, n), at, first, at_or_after, last, stored,
             min_select(-m, n), max_of_odd(m, n), max_of_odd(m, n) == m, fmax_from(m / 4.0, n), select_from(m / 4.0, n));
    }
  for (int n = 1; n <= N; n += 100) printf("%d: %g %g\n", n, fmax_from(NAN, n), select_from(NAN, n));
}
