// Totals of reductions that stay in a vector while a loop nest runs: kept for the whole nest, only inside a loop
// whose outer one reads or resets the total, through memory, and in two loops one after the other.
#include <stdio.h>

#define N 60
static double m[N][N], rows[N];
static long lm[N][N], lrows[N];
static unsigned long bits[N][N];

__attribute__((noinline)) double whole_nest(int n) {
  double s = 1;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) s += m[j][i];
  return s;
}

// Read by the outer loop: kept only while the inner one runs.
__attribute__((noinline)) double read_outside(int n) {
  double s = 0;
  for (int j = 0; j < n; j++) {
    rows[j] = s;
    for (int i = 0; i < n; i++) s += m[j][i];
  }
  return s;
}

// Reset by the outer loop, which also stores it: a vector kept for the nest would miss the reset.
__attribute__((noinline)) long reset_outside(int n) {
  long s = 0;
  for (int j = 0; j < n; j++) {
    s = j;
    for (int i = 0; i < n; i++) s += lm[j][i];
    lrows[j] = s;
  }
  return s;
}

__attribute__((noinline)) void in_memory(int n) {
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) rows[j] += m[j][i];
}

// The exit of the first loop is the entrance of the second.
__attribute__((noinline)) long one_after_other(int n) {
  long s = 3;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) s += lm[j][i];
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) s -= lm[i][j] >> 1;
  return s;
}

__attribute__((noinline)) unsigned long bit_nests(int n) {
  unsigned long x = 0, a = ~0ul, o = 0;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      x ^= bits[j][i];
      a &= bits[j][i] | (1ul << (i % 64));
      o |= bits[j][i] & 0xff00ff;
    }
  return x + a + o;
}

// The sum of two reductions.
__attribute__((noinline)) long two_sums(int n) {
  long s = 0;
  for (int j = 0; j < n; j++) {
    long t = 0, u = 0;
    for (int i = 0; i < n; i++) t += lm[j][i];
    for (int i = 0; i < n; i++) u += lm[i][j];
    s += t + u;
  }
  return s;
}

int main(void) {
  for (int j = 0; j < N; j++)
    for (int i = 0; i < N; i++) {
      m[j][i] = (j * 31 + i * 7) % 17 * 0.25 - 1;
      lm[j][i] = (j * 131 + i * 17) % 1001 - 400;
      bits[j][i] = ((unsigned long)(j * 2654435761u) << 20) ^ (i * 40503ul);
    }
  printf("%.6f %.6f %ld\n", whole_nest(N), read_outside(N), reset_outside(N));
  in_memory(N);
  double rs = 0;
  for (int j = 0; j < N; j++) rs += rows[j] * (j + 1);
  printf("%.6f %ld %lu %ld\n", rs, one_after_other(N), bit_nests(N), two_sums(N));
  printf("%ld %ld\n", lrows[5], lrows[N - 1]);
  return 0;
}
