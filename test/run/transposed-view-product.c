// A product of transposed views: the column that an inner loop reads stands still over the loop around it, so its
// load leaves that loop, and its first address, a pointer plus a scaled outer index, is computed ahead of it.
#include <stdio.h>

typedef struct {
  double* data;
  int rows, cols, row_stride, column_stride;
} View;

#define AT(v, i, j) ((v).data[(i) * (v).row_stride + (j) * (v).column_stride])

static View transpose(View v) { return (View){v.data, v.cols, v.rows, v.column_stride, v.row_stride}; }

static void multiply(View a, View b, View c) {
  for (int i = 0; i < c.rows; i++)
    for (int j = 0; j < c.cols; j++) {
      double s = 0;
      for (int k = 0; k < a.cols; k++) s += AT(a, i, k) * AT(b, k, j);
      AT(c, i, j) = s;
    }
}

static double weighted_sum(View v) {
  double s = 0;
  for (int i = 0; i < v.rows; i++)
    for (int j = 0; j < v.cols; j++) s += AT(v, i, j) * (i + 1) - j;
  return s;
}

enum { N = 37, M = 23 };
static double A[N * M], B[M * N], D[M * M];

int main(void) {
  for (int i = 0; i < N * M; i++) A[i] = i % 17 - 8, B[i] = i % 13 * 0.5 - 3;
  View a = {A, N, M, M, 1}, b = {B, M, N, N, 1}, d = {D, M, M, M, 1};
  multiply(transpose(a), transpose(b), d);
  printf("%.3f %.3f %.3f\n", weighted_sum(d), D[0], D[M * M - 1]);
  multiply(b, a, d);
  printf("%.3f\n", weighted_sum(d));
  return 0;
}
