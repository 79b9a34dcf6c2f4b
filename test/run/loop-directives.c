// Loops under `#pragma _ORX` directives: they change what the vectoriser does, never what the program computes. Each
// directive tells the truth about its loop.
#include <stdio.h>

#define N 600

double a[N], b[N], c[N];
float f[N], g[N];
long s[N];
int idx[N];

static unsigned long checksum(const double* x, int n) {
  unsigned long sum = 0;
  for (int i = 0; i < n; i++) sum = sum * 31 + (unsigned long)(long)(x[i] * 4);
  return sum;
}

static void scaled(void) {
#pragma _ORX novector
  for (int i = 0; i < N; i++) a[i] = b[i] * 2 + 1;
}

// The caller never passes overlapping arrays.
static void shifted(double* p, const double* q, int n) {
#pragma _ORX ivdep
  for (int i = 0; i < n; i++) p[i] = q[i] + 3;
}

static void short_loop(double* p, int n) {
#pragma _ORX shortloop
  for (int i = 0; i < n; i++) p[i] = p[i] * 3 - 1;
}

static void counted(int n) {
#pragma _ORX loop_count(7)
  for (int i = 0; i < n; i++) c[i] = a[i] - b[i];
}

static void packed(void) {
#pragma _ORX packed_vector
  for (int i = 0; i < N; i++) f[i] = g[i] * 0.5f + 2;
}

// idx is a permutation, so no element is written twice.
static void listed(void) {
#pragma _ORX list_vector
  for (int i = 0; i < N; i++) a[idx[i]] += b[i];
}

static double in_register(void) {
  double t[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  double sum = 0;
#pragma _ORX vreg(t)
  for (int j = 0; j < 8; j++) t[j] = t[j] * 2;
  for (int j = 0; j < 8; j++) sum += t[j];
  return sum;
}

// The register is left in memory on the path that skips a call, and read back from there after the join.
__attribute__((noinline)) static void bump(double* x, int n) {
  for (int j = 0; j < n; j++) x[j] += 0.5;
}

static double in_register_across_calls(int k) {
  double t[256];
  double sum = 0;
  for (int j = 0; j < 256; j++) t[j] = b[j];
#pragma _ORX vreg(t)
  for (int j = 0; j < 256; j++) t[j] = t[j] * 2 + b[j];
  bump(b, N);
  if (k > 2) bump(b, 10);
  for (int j = 0; j < 256; j++) sum += t[j] * (j + 1) + b[j];
  return sum;
}

// A register holds an array in the layout of one kind of loop, so an array that a packed and an unpacked loop both
// reach stays in memory.
static double in_both_layouts(void) {
  float t[256], u[256];
  for (int j = 0; j < 256; j++) t[j] = g[j] + j;
#pragma _ORX vreg(t)
#pragma _ORX packed_vector
  for (int j = 0; j < 256; j++) f[j] = f[j] + t[j];
  for (int j = 0; j < 256; j++) u[j] = g[j] * 3 + j;
#pragma _ORX pvreg(u)
#pragma _ORX packed_vector
  for (int j = 0; j < 256; j++) a[j] = a[j] + u[j];
  return f[1] + f[255] + a[1] + a[255];
}

static long retained(void) {
  long total = 0;
#pragma _ORX retain(b)
  for (int i = 0; i < N; i++) s[i] = (long)b[i] + i;
  for (int i = 0; i < N; i++) total += s[i];
  return total;
}

static void unrolled(void) {
#pragma _ORX unroll(4)
  for (int i = 0; i < N; i++) c[i] = c[i] + a[i];
#pragma _ORX nounroll
  for (int i = 0; i < N; i++) c[i] = c[i] * 2;
#pragma _ORX vector_threshold(1000)
  for (int i = 0; i < N; i++) b[i] = b[i] + 1;
}

static void block_of_loops(void) {
#pragma _ORX novector
  {
    for (int i = 0; i < N; i++) a[i] = a[i] + 1;
    for (int i = 0; i < N; i++) c[i] = c[i] - a[i];
  }
}

// A loop that declares its counter takes its directives as one that does not: packed_stencil packs it, and novector
// before a nest is the outer loop's, which leaves the inner one to the vectoriser.
static void declaring_counters(void) {
#pragma _ORX packed_stencil
  for (int i = 0; i < N; i++) f[i] = g[i] * 0.25f + f[i];
#pragma _ORX novector
  for (int i = 0; i < 20; i++)
    for (int j = 0; j < 30; j++) c[i * 30 + j] = a[j] + i;
}

int main(void) {
  for (int i = 0; i < N; i++) {
    b[i] = i % 17;
    g[i] = (float)(i % 5);
    idx[i] = (i * 7) % N;
  }
  scaled();
  printf("novector %lu\n", checksum(a, N));
  shifted(c, a, N);
  printf("ivdep %lu\n", checksum(c, N));
  short_loop(c, 100);
  printf("shortloop %lu\n", checksum(c, 100));
  counted(7);
  printf("loop_count %lu\n", checksum(c, N));
  packed();
  printf("packed_vector %d %d\n", (int)f[7], (int)f[N - 1]);
  listed();
  printf("list_vector %lu\n", checksum(a, N));
  printf("vreg %d\n", (int)in_register());
  const int across_a_call = (int)in_register_across_calls(3);
  printf("vreg across calls %d %d\n", across_a_call, (int)in_register_across_calls(1));
  printf("vreg and pvreg in both layouts %d\n", (int)in_both_layouts());
  printf("retain %ld\n", retained());
  unrolled();
  printf("unroll %lu %lu\n", checksum(b, N), checksum(c, N));
  block_of_loops();
  printf("block %lu\n", checksum(c, N));
  declaring_counters();
  printf("declared counters %d %d %lu\n", (int)f[8], (int)f[N - 1], checksum(c, N));
  return 0;
}
