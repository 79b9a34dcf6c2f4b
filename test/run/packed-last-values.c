// The last value that a vectorised loop computes, taken from the lane, or from the half of a packed lane, where it
// ended: for every count from none to a few vectors, and for counts that end in either half.
#include <stdio.h>
#define N 1003
float a[N], b[N]; int c[N], d[N]; unsigned u[N];
__attribute__((noinline)) float lastf(int n) { float x = 0; for (int i = 0; i < n; i++) { x = a[i] * 2.0f; b[i] = x + 1.0f; } return x; }
__attribute__((noinline)) int lasti(int n) { int x = 0; for (int i = 0; i < n; i++) { x = c[i] - 7; d[i] = x * 3; } return x; }
__attribute__((noinline)) unsigned lastu(int n) { unsigned x = 0; for (int i = 0; i < n; i++) { x = u[i] + 5u; u[i] = x >> 1; } return x; }
__attribute__((noinline)) int condlast(int n) { int x = -1; for (int i = 0; i < n; i++) if (c[i] < -100) x = c[i]; return x; }
int main(void) {
  for (int i = 0; i < N; i++) { a[i] = i * 0.5f - 100; c[i] = (i * 7919) % 2001 - 1000; u[i] = 0xfffffff0u + i; }
  long s = 0; double fs = 0;
  for (int n = 0; n < 40; n++) { fs += lastf(n); s += lasti(n) * 3 + lastu(n) + condlast(n); }
  for (int n = N - 4; n <= N; n++) { fs += lastf(n); s += lasti(n) * 3 + lastu(n) + condlast(n); }
  printf("%ld %.3f\n", s, fs);
  return 0;
}
