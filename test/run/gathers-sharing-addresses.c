// Gathers through index arrays, with negative and repeated indices, whose addresses share a base, an offset and
// the index: each must read the element that the loop names.

#include <stdio.h>
#define N 1000
int a[N + 64], b[N + 64];
double x[N + 64];
int idx[N];
long out[N];
double outd[N];
__attribute__((noinline)) void k1(int* p, int n, long off) {
  for (int i = 0; i < n; ++i) {
    int j = idx[i];
    out[i] = p[j + off] + 3L * p[j + off + 1] + 5L * b[j + 40 + off] + 7L * b[j + 42 + off];
  }
}
__attribute__((noinline)) void k2(double* q, int n, long s) {
  for (int i = 0; i < n; ++i) {
    int j = idx[i];
    outd[i] = q[j + s] * 2.0 - q[j + s + 1] + x[j + 33] + q[s + j - 1];
  }
}
int main(void) {
  for (int i = 0; i < N + 64; ++i) {
    a[i] = i * 7 - 300;
    b[i] = (i * 13) % 101 - 50;
    x[i] = i * 0.25;
  }
  for (int i = 0; i < N; ++i) idx[i] = (i * 37) % 50 - 20 + (i % 3 == 0 ? 0 : 5);
  k1(a + 30, N, 2);
  unsigned long s = 0;
  for (int i = 0; i < N; ++i) s = s * 31 + (unsigned long)out[i];
  k2(x + 30, N, 3);
  double d = 0;
  for (int i = 0; i < N; ++i) d = d * 0.5 + outd[i];
  printf("%lu %.6f\n", s, d);
  return 0;
}
