// Loops with early exits, reductions of every common kind, and indirect accesses through index arrays.
#include <limits.h>
#include <stdio.h>

// Fills global arrays from one fixed sequence, then runs searches, reductions and indexed updates
// over them and prints a summary of each stage. The stages depend on order: acc is reused by the
// conditional update after the first check, and a is changed in place near the end. Index arrays
// come in two kinds, idx with possible repeats and perm without any.
#define N 523

static double a[N], b[N];
static float f[N];
static int x[N], y[N], idx[N], perm[N], counts[64];
static long acc[N];

static int first_above(const double* v, int n, double limit) {
  for (int i = 0; i < n; i++)
    if (v[i] > limit) return i;
  return -1;
}

static int find_pair(const int* v, int n, int target) {
  for (int i = 0; i + 1 < n; i++) {
    // The sum is tested before the stop value, and the loop bound means a length of 1 has no pair
    // and gives -2.
    if (v[i] + v[i + 1] == target) return i;
    if (v[i] == INT_MIN) break;
  }
  return -2;
}

static int common_prefix(const int* p, const int* q, int n) {
  int i = 0;
  while (i < n && p[i] == q[i]) i++;
  return i;
}

int main(void) {
  unsigned s = 7;
  for (int i = 0; i < N; i++) {
    s = s * 1103515245u + 12345u;
    x[i] = (int)(s >> 16) % 1000 - 500;
    y[i] = (int)(s >> 8) % 97;
    // Quarter steps are exact in binary, as are the half steps in b and the eighths in f, so the
    // plain sums below do not depend on the order of addition.
    a[i] = x[i] * 0.25;
    b[i] = (y[i] - 48) * 0.5;
    f[i] = (float)(x[i] % 64) * 0.125f;
    idx[i] = (int)((s >> 4) % N);
    // 523 is prime and does not divide 211, so each index from 0 to 522 appears exactly once.
    perm[i] = (i * 211) % N;
  }
  // The limits are 0, 62.4 and 124.8. The largest possible a is 499 * 0.25 = 124.75, so the last
  // search gives -1.
  for (double lim = 0; lim <= 130; lim += 62.4) printf("first above %.1f: %d\n", lim, first_above(a, N, lim));
  printf("pair %d %d %d\n", find_pair(x, N, x[100] + x[101]), find_pair(x, N, 5000), find_pair(x, 1, 0));
  // Generated y values are not negative, so -1 against 0 makes the arrays part exactly at 300; the
  // shorter call ends at its length, 200.
  y[300] = -1;
  int copy[N];
  for (int i = 0; i < N; i++) copy[i] = y[i];
  copy[300] = 0;
  printf("prefix %d %d\n", common_prefix(y, copy, N), common_prefix(y, copy, 200));
  y[300] = 5;

  double sum = 0, prod = 1, dmin = a[0], dmax = a[0];
  int imin = 0, imax = 0, lmin = 0;
  long isum = 0, iprod = 1;
  int xmin = INT_MAX, xmax = INT_MIN, count = 0;
  float fsum = 0, fmax = -1e30f;
  for (int i = 0; i < N; i++) {
    sum += a[i] * b[i];
    if (i < 40) prod *= (b[i] != 0 ? b[i] : 1) * 0.5;
    if (a[i] < dmin) dmin = a[i], imin = i;
    if (a[i] > dmax) dmax = a[i], imax = i;
    // With <= a tie moves lmin to the last minimum, while the strict test for imin keeps the
    // first.
    if (a[i] <= a[lmin]) lmin = i;
    isum += x[i];
    // Setting the low bit avoids a zero factor, which would fix the product at 0.
    iprod = iprod * (y[i] | 1) % 1000003;
    xmin = x[i] < xmin ? x[i] : xmin;
    xmax = x[i] > xmax ? x[i] : xmax;
    count += x[i] > 0 && y[i] < 50;
    fsum += f[i];
    fmax = f[i] > fmax ? f[i] : fmax;
  }
  printf("sum %.3f prod %.6e\n", sum, prod);
  printf("min %.2f at %d (last %d) max %.2f at %d\n", dmin, imin, lmin, dmax, imax);
  printf("int sum %ld prod %ld min %d max %d count %d\n", isum, iprod, xmin, xmax, count);
  printf("float sum %.3f max %.3f\n", fsum, fmax);

  // Gathers, scatters and histogram-like updates through an index.
  double gathered = 0;
  for (int i = 0; i < N; i++) gathered += a[idx[i]] * b[i];
  for (int i = 0; i < N; i++) acc[i] = 0;
  // Repeated indices must accumulate, so updates to the same slot cannot be done independently.
  for (int i = 0; i < N; i++) acc[idx[i]] += x[i];
  for (int i = 0; i < 64; i++) counts[i] = 0;
  // Values of 64 to 96 wrap onto buckets 0 to 32, sharing them with the small values.
  for (int i = 0; i < N; i++) counts[y[i] & 63] += 1 + (x[i] > 0);
  int scattered[N];
  for (int i = 0; i < N; i++) scattered[perm[i]] = x[i] * 2 + 1;
  double permuted[N];
  for (int i = 0; i < N; i++) permuted[i] = a[perm[i]] - b[perm[(i + 1) % N]];
  long check = 0;
  for (int i = 0; i < N; i++) check += acc[i] * (i % 17) + scattered[i] * (i % 5);
  double psum = 0;
  for (int i = 0; i < N; i++) psum += permuted[i] * (i & 3);
  printf("gathered %.3f check %ld permuted %.3f counts %d %d %d\n", gathered, check, psum, counts[0], counts[31],
         counts[63]);
  // A conditional scatter and a masked update, with duplicates in the index.
  for (int i = 0; i < N; i++)
    if (x[i] > 0) acc[idx[i] % 50] -= y[i];
  // Repeats compound: a positive element named three times in idx ends at eight times its value.
  for (int i = 0; i < N; i++) a[idx[i]] = a[idx[i]] > 0 ? a[idx[i]] * 2 : 0;
  long masked = 0;
  double after = 0;
  for (int i = 0; i < 50; i++) masked += acc[i] * (i + 1);
  for (int i = 0; i < N; i++) after += a[i];
  printf("masked %ld after %.3f\n", masked, after);
  // Nested loops with an exit from the inner one, and a reduction over a triangle.
  int found = -1;
  // The break leaves just the inner loop; the test on found stops the outer one. i = 3 and j = 17
  // would be stored as 317.
  for (int i = 0; i < 60 && found < 0; i++)
    for (int j = i + 1; j < 60; j++)
      if (x[i] == -x[j] || x[i] + x[j] == 999) {
        found = i * 100 + j;
        break;
      }
  long tri = 0;
  for (int i = 0; i < 100; i++)
    for (int j = 0; j <= i; j++) tri += (long)x[i] * y[j];
  printf("found %d triangle %ld\n", found, tri);
  return 0;
}
