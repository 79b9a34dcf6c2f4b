// Loops under the `#pragma _ORX` directives that choose how the vectoriser treats a loop rather than whether it may:
// the code they lead to computes what the plain loop computes. Each directive tells the truth about its loop.
#include <stdio.h>

#define N 700

double a[N], b[N], c[N];
float f[N], g[N];
int idx[N];

static unsigned long checksum(const double* x, int n) {
  unsigned long sum = 0;
  for (int i = 0; i < n; i++) sum = sum * 31 + (unsigned long)(long)(x[i] * 4);
  return sum;
}

static unsigned long checksum_float(const float* x, int n) {
  unsigned long sum = 0;
  for (int i = 0; i < n; i++) sum = sum * 31 + (unsigned long)(long)(x[i] * 4);
  return sum;
}

// The caller never passes overlapping arrays.
static void always(double* p, const double* q, int n) {
#pragma _ORX vector
  for (int i = 0; i < n; i++) p[i] = q[i] * 3 + 1;
}

static void without_fma(void) {
#pragma _ORX nofma
  for (int i = 0; i < N; i++) a[i] = a[i] * 0.5 - b[i];
}

static void unpacked(void) {
#pragma _ORX nopacked_vector
  for (int i = 0; i < N; i++) f[i] = g[i] * 1.5f + 1;
}

// idx repeats no element, so the gathers and scatters may run in any order.
static void reordered(void) {
#pragma _ORX gather_reorder
  for (int i = 0; i < N; i++) c[idx[i]] = c[idx[i]] + b[i];
}

static void no_list(void) {
#pragma _ORX nolist_vector
  for (int i = 0; i < N; i++) a[idx[i]] += c[i];
}

static void invariant_kept(double* p, const double* scale, int n) {
#pragma _ORX nomove
  for (int i = 0; i < n; i++) p[i] = p[i] * *scale;
}

static void short_strips(double* p, int n) {
#pragma _ORX shortloop
  for (int i = 0; i < n; i++) p[i] = p[i] - i;
#pragma _ORX loop_count(300)
  for (int i = 0; i < n; i++) p[i] = p[i] + 2 * i;
}

int main(void) {
  for (int i = 0; i < N; i++) {
    b[i] = i % 23;
    g[i] = (float)(i % 7);
    c[i] = i % 5;
    idx[i] = (i * 11) % N;
  }
  always(a, b, N);
  printf("vector %lu\n", checksum(a, N));
  without_fma();
  printf("nofma %lu\n", checksum(a, N));
  unpacked();
  printf("nopacked_vector %lu\n", checksum_float(f, N));
  reordered();
  printf("gather_reorder %lu\n", checksum(c, N));
  no_list();
  printf("nolist_vector %lu\n", checksum(a, N));
  const double two = 2;
  invariant_kept(c, &two, N);
  printf("nomove %lu\n", checksum(c, N));
  short_strips(b, 200);
  printf("shortloop %lu\n", checksum(b, N));
  return 0;
}
