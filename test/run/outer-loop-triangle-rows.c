// An outer loop vectorised with a triangular inner loop: each piece starts the inner index afresh from what the index
// held when the loop began.
#include <stdio.h>

#define N 40
float cube[N][N][N + 1];

__attribute__((noinline)) void fill(void) {
  int i, j, k;
  for (k = 0; k < N; k++) {
    for (i = 0; i < N; i++) {
      for (j = 0; j < i + 1; j++) {
        cube[k][j][i] = j + i + k;
      }
    }
  }
}

int main(void) {
  fill();
  double sum = 0;
  for (int k = 0; k < N; k++)
    for (int j = 0; j < N; j++)
      for (int i = 0; i <= N; i++) sum = sum * 0.5 + cube[k][j][i] * (i + 1);
  printf("%.6f\n", sum);
  return 0;
}
