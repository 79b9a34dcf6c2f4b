// Loops under the pragmas that ask for vectorising in the portable way: `omp simd`, with and without a width, and
// `clang loop vectorize`. Each builds, and computes what the plain loop computes.
// FLAGS: -fopenmp-simd
#include <stdio.h>

#define N 203

unsigned char bytes[N + 8], shifted[N + 8];
int ints[N + 8];
float floats[N];

__attribute__((noinline)) static void add_to_bytes(int n, int k) {
#pragma omp simd
  for (int i = 0; i < n; i++) shifted[i] = bytes[i] + k;
}

// The dependence is at distance 8, which the width allows.
__attribute__((noinline)) static void carry_forward(int n) {
#pragma omp simd safelen(8)
  for (int i = 8; i < n; i++) ints[i] = ints[i - 8] + 1;
}

__attribute__((noinline)) static float dot(int n) {
  float sum = 0;
#pragma omp simd simdlen(4) reduction(+ : sum)
  for (int i = 0; i < n; i++) sum += floats[i] * ints[i];
  return sum;
}

__attribute__((noinline)) static void halve_into_floats(int n) {
#pragma clang loop vectorize_width(4)
  for (int i = 0; i < n; i++) floats[i] = shifted[i] * 0.5f;
}

__attribute__((noinline)) static void average_bytes(int n) {
#pragma clang loop vectorize(enable) interleave_count(2)
  for (int i = 0; i < n; i++) bytes[i] = (bytes[i] + shifted[i] + 1) >> 1;
}

int main(void) {
  for (int i = 0; i < N + 8; i++) {
    bytes[i] = (unsigned char)(i * 37);
    ints[i] = i % 13 - 6;
  }
  add_to_bytes(N, 200);
  carry_forward(N);
  halve_into_floats(N);
  printf("dot %.1f\n", dot(N));
  average_bytes(N);
  unsigned long sum = 0;
  for (int i = 0; i < N + 8; i++) sum = sum * 31 + bytes[i] + shifted[i] * 7u + (unsigned)ints[i] * 3u;
  printf("%lu %u %d %g\n", sum, bytes[N - 1], ints[N - 1], floats[N / 2]);
  return 0;
}
