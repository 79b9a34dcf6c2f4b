// Dense and sparse linear algebra as users write it: LU with partial pivoting, conjugate gradients on a sparse
// matrix in compressed rows, and a blocked matrix product.
#include <math.h>
#include <stdio.h>
#include <string.h>

// Builds small systems from a fixed pseudo-random sequence, solves them and prints checks against
// the untouched inputs. The dense path factors a matrix in place and then solves with the factors
// and the row order; the sparse path fills the shared row arrays, which must happen before any
// product or iteration uses them. The block product is compared with a plain triple loop.
#define N 12
#define M 40
#define BS 8

// Shared by every draw, so adding or reordering calls to next_small changes all later data.
static unsigned seed = 12345;
static int next_small(int range) {
  seed = seed * 1103515245u + 12345u;
  // The result is centred on zero for an odd range: 17 gives -8 to 8.
  return (int)((seed >> 16) % (unsigned)range) - range / 2;
}

// Gaussian elimination with row exchanges; returns the sign of the permutation, 0 when singular.
static int lu_decompose(double a[N][N], int perm[N]) {
  int sign = 1;
  for (int i = 0; i < N; i++) perm[i] = i;
  for (int k = 0; k < N; k++) {
    int pivot = k;
    double best = fabs(a[k][k]);
    for (int i = k + 1; i < N; i++)
      if (fabs(a[i][k]) > best) best = fabs(a[i][k]), pivot = i;
    if (best == 0) return 0;
    if (pivot != k) {
      double row[N];
      // Whole rows move, including multipliers already stored on the left, which keeps L in step
      // with perm.
      memcpy(row, a[k], sizeof row);
      memcpy(a[k], a[pivot], sizeof row);
      memcpy(a[pivot], row, sizeof row);
      int t = perm[k];
      perm[k] = perm[pivot];
      perm[pivot] = t;
      sign = -sign;
    }
    for (int i = k + 1; i < N; i++) {
      double f = a[i][k] / a[k][k];
      a[i][k] = f;
      for (int j = k + 1; j < N; j++) a[i][j] -= f * a[k][j];
    }
  }
  return sign;
}

// The first loop solves with L, taking b in the exchanged order; the second solves with U from the
// bottom up. Each x[i] is overwritten once the terms it depends on are known.
static void lu_solve(double a[N][N], const int perm[N], const double b[N], double x[N]) {
  for (int i = 0; i < N; i++) {
    double s = b[perm[i]];
    for (int j = 0; j < i; j++) s -= a[i][j] * x[j];
    x[i] = s;
  }
  for (int i = N - 1; i >= 0; i--) {
    double s = x[i];
    for (int j = i + 1; j < N; j++) s -= a[i][j] * x[j];
    x[i] = s / a[i][i];
  }
}

// A 1-D Laplacian with a few far couplings, in compressed rows.
static int row_start[M + 1], cols[M * 4];
static double vals[M * 4];

static void build_sparse(void) {
  int k = 0;
  for (int i = 0; i < M; i++) {
    row_start[i] = k;
    if (i > 0) cols[k] = i - 1, vals[k++] = -1;
    cols[k] = i, vals[k++] = 4;
    if (i + 1 < M) cols[k] = i + 1, vals[k++] = -1;
    // This entry and the one below mirror each other: row 0 reaches column 7 and row 7 reaches
    // column 0. Conjugate gradients needs that symmetry, and a diagonal of 4 against at most 2.5
    // elsewhere makes the matrix positive definite.
    if (i % 5 == 0 && i + 7 < M) cols[k] = i + 7, vals[k++] = -0.5;
    if (i % 5 == 2 && i >= 7) cols[k] = i - 7, vals[k++] = -0.5;
  }
  row_start[M] = k;
}

static void spmv(const double* x, double* y) {
  for (int i = 0; i < M; i++) {
    double s = 0;
    for (int k = row_start[i]; k < row_start[i + 1]; k++) s += vals[k] * x[cols[k]];
    y[i] = s;
  }
}

static double dot(const double* a, const double* b, int n) {
  double s = 0;
  for (int i = 0; i < n; i++) s += a[i] * b[i];
  return s;
}

static int conjugate_gradients(const double* b, double* x) {
  double r[M], p[M], q[M];
  for (int i = 0; i < M; i++) x[i] = 0, r[i] = b[i], p[i] = b[i];
  double rr = dot(r, r, M);
  int it = 0;
  // rr is the squared residual length, so the limit corresponds to 1e-10. A zero right-hand side
  // skips the loop and so avoids dividing 0 by 0.
  for (; it < 200 && rr > 1e-20; it++) {
    spmv(p, q);
    double alpha = rr / dot(p, q, M);
    for (int i = 0; i < M; i++) x[i] += alpha * p[i], r[i] -= alpha * q[i];
    double next = dot(r, r, M);
    // The ratio needs the previous rr, so rr is replaced after this loop.
    for (int i = 0; i < M; i++) p[i] = r[i] + next / rr * p[i];
    rr = next;
  }
  return it;
}

static double A[64][64], B[64][64], C[64][64], D[64][64];

static void blocked_product(int n) {
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) C[i][j] = 0;
  // Blocks add into C, hence the clearing above. The extra tests against n trim the last block
  // when n is not a multiple of BS.
  for (int ii = 0; ii < n; ii += BS)
    for (int kk = 0; kk < n; kk += BS)
      for (int jj = 0; jj < n; jj += BS)
        for (int i = ii; i < ii + BS && i < n; i++)
          for (int k = kk; k < kk + BS && k < n; k++) {
            double aik = A[i][k];
            for (int j = jj; j < jj + BS && j < n; j++) C[i][j] += aik * B[k][j];
          }
}

int main(void) {
  double a[N][N], saved[N][N], b[N], x[N];
  int perm[N];
  for (int i = 0; i < N; i++) {
    for (int j = 0; j < N; j++) a[i][j] = next_small(17);
    b[i] = next_small(9);
  }
  memcpy(saved, a, sizeof a);
  int sign = lu_decompose(a, perm);
  double det = sign;
  // The determinant is the product of U's diagonal, with its sign flipped once per row exchange.
  for (int i = 0; i < N; i++) det *= a[i][i];
  lu_solve(a, perm, b, x);
  printf("lu sign %d det %.6e perm", sign, det);
  for (int i = 0; i < N; i++) printf(" %d", perm[i]);
  double worst = 0;
  for (int i = 0; i < N; i++) {
    double s = -b[i];
    for (int j = 0; j < N; j++) s += saved[i][j] * x[j];
    if (fabs(s) > worst) worst = fabs(s);
  }
  printf("\nlu residual small %d x0 %.5f x%d %.5f\n", worst < 1e-9, x[0], N - 1, x[N - 1]);

  build_sparse();
  double rhs[M], sol[M], check[M];
  for (int i = 0; i < M; i++) rhs[i] = (i % 7) - 3;
  int its = conjugate_gradients(rhs, sol);
  spmv(sol, check);
  worst = 0;
  for (int i = 0; i < M; i++)
    if (fabs(check[i] - rhs[i]) > worst) worst = fabs(check[i] - rhs[i]);
  printf("cg converged %d residual small %d x0 %.5f x20 %.5f\n", its < 200, worst < 1e-8, sol[0], sol[20]);

  // 59 / 3 is 19 in integers, so n takes 5, 24, 43 and 62: below one block, an exact multiple and
  // two ragged sizes.
  for (int n = 5; n <= 64; n += 59 / 3) {
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) A[i][j] = next_small(7), B[i][j] = next_small(5);
    blocked_product(n);
    long diff = 0;
    double trace = 0;
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        double s = 0;
        for (int k = 0; k < n; k++) s += A[i][k] * B[k][j];
        D[i][j] = s;
        // Exact comparison is sound because all terms are small integers, which doubles add
        // without rounding in any order.
        diff += C[i][j] != D[i][j];
      }
    for (int i = 0; i < n; i++) trace += C[i][i];
    printf("product %d differences %ld trace %.0f corner %.0f\n", n, diff, trace, C[n - 1][n - 1]);
  }
  return 0;
}
