// Accesses of an inner loop that touch the same elements in every iteration of the loop around it are kept in
// registers across that loop, each together with every access that may overlap it.
#include <stdio.h>
enum { M = 40, N = 200 };
static float a[N], b[N], c[M], d[N], e[N + 8], w[M][N];

// Inner loops whose accesses stand still over the outer loop.
__attribute__((noinline)) static void accumulate(void) {
  for (int j = 0; j < M; ++j)
    for (int i = 0; i < N; ++i) b[i] = b[i] + a[i] * c[j];
}

// The store to d[i] overlaps the later load of d[i], which overlaps the store to e[i] through its own dependence.
__attribute__((noinline)) static void chained(void) {
  for (int j = 0; j < M; ++j)
    for (int i = 0; i < N; ++i) {
      d[i] = d[i] * 0.5f + c[j];
      e[i] = e[i + 1] + d[i];
    }
}

// One access moves with the outer loop; the rest may not leave it either.
__attribute__((noinline)) static void mixed(void) {
  for (int j = 0; j < M; ++j)
    for (int i = 0; i < N; ++i) {
      d[i] = d[i] + w[j][i];
      w[j][i] = d[i] - a[i];
    }
}

int main(void) {
  for (int i = 0; i < N; ++i) a[i] = i % 5, b[i] = i % 3, d[i] = i % 7;
  for (int i = 0; i < N + 8; ++i) e[i] = i % 4;
  for (int j = 0; j < M; ++j) {
    c[j] = j % 4 * 0.25f;
    for (int i = 0; i < N; ++i) w[j][i] = (i + j) % 6;
  }
  accumulate();
  chained();
  mixed();
  double s = 0;
  for (int i = 0; i < N; ++i) s += b[i] * 3 + d[i] * 5 + e[i] * 7 + w[i % M][i] * 11;
  printf("%.3f\n", s);
  return 0;
}
