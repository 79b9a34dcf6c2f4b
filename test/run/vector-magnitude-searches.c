// A search for the element of greatest magnitude keeps the signed element beside the magnitude. The magnitude that the
// loop starts from need not be that of the signed start: below every magnitude, the first element wins even where it
// is zero, and the signed start is never read. Equal magnitudes of either sign leave the first of them with `>`, the
// last with `>=`, also in different strips.
#include <stdio.h>

#define N 600
#define APART __attribute__((noinline))

double x[N];
int v[N];

APART void of_doubles(int n) {
  double m = -1, signed_value = 5;
  int k = -1;
  for (int i = 0; i < n; i++) {
    double magnitude = x[i] < 0 ? -x[i] : x[i];
    if (magnitude > m) {
      m = magnitude;
      signed_value = x[i];
      k = i;
    }
  }
  printf("%g %g %d\n", m, signed_value, k);
}

APART void of_ints(int n) {
  int m = -1, signed_value = 7, k = -1, m_last = -1, signed_last = 7, k_last = -1;
  for (int i = 0; i < n; i++) {
    int magnitude = v[i] < 0 ? -v[i] : v[i];
    if (magnitude > m) {
      m = magnitude;
      signed_value = v[i];
      k = i;
    }
  }
  for (int i = 0; i < n; i++) {
    int magnitude = v[i] < 0 ? -v[i] : v[i];
    if (magnitude >= m_last) {
      m_last = magnitude;
      signed_last = v[i];
      k_last = i;
    }
  }
  printf("%d %d %d  %d %d %d\n", m, signed_value, k, m_last, signed_last, k_last);
}

int main(void) {
  of_doubles(N);
  of_ints(N);
  for (int i = 0; i < N; i++) {
    x[i] = (i % 7) - 3.5;
    v[i] = (i * 37) % 101 - 50;
  }
  x[123] = -9;
  x[450] = 9;
  v[40] = 77;
  v[520] = -77;
  of_doubles(N);
  of_ints(N);
  of_doubles(3);
  of_ints(0);
  return 0;
}
