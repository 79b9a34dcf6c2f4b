// A subscript that runs past its row reaches into the next row, so rows that differ do not keep two references apart,
// nor does a last subscript that differs while the row moves. Neighbours in one row stay apart.
#include <stdio.h>

#define COLUMNS 16
#define ROWS 6
double a[ROWS][COLUMNS];
volatile int zero = 0;

// a[r][j + COLUMNS] is a[r + 1][j]: each element is stored one step before it is read.
__attribute__((noinline)) void from_the_row_above(int r, int n) {
  for (int j = 0; j < n; j++) a[r + 1][j + 1] = a[r][j + COLUMNS] + 1.0;
}

// A pointer to a row that walks on into the next rows, as the same subscripts.
__attribute__((noinline)) void along_row_pointers(int r, int n) {
  double *row = a[r], *next = a[r + 1];
  for (int j = 0; j < n; j++) next[j + 1] = row[j + COLUMNS] * 0.5 + 2.0;
}

// a[i][c + COLUMNS] is a[i + 1][c], which the next iteration reads.
__attribute__((noinline)) void down_a_column(int c, int n) {
  for (int i = 0; i < n; i++) a[i][c + COLUMNS] = a[i][c] * 2.0 + 1.0;
}

__attribute__((noinline)) void neighbours(int r, int n) {
  for (int k = 0; k < n; k++) a[r][k] = a[r][k + 1] - 0.5;
}

static double checksum(void) {
  double sum = 0;
  for (int i = 0; i < ROWS; i++)
    for (int j = 0; j < COLUMNS; j++) sum += a[i][j] * (i * COLUMNS + j + 1);
  return sum;
}

int main(void) {
  from_the_row_above(zero, 2 * COLUMNS - 2);
  printf("%g %g %g\n", checksum(), a[1][5], a[2][13]);
  along_row_pointers(zero + 2, 2 * COLUMNS - 2);
  printf("%g %g %g\n", checksum(), a[3][5], a[4][13]);
  a[0][3] = 1.0;
  down_a_column(zero + 3, ROWS - 1);
  printf("%g %g\n", checksum(), a[ROWS - 1][3]);
  for (int j = 0; j < COLUMNS; j++) a[4][j] = j;
  neighbours(zero + 4, COLUMNS - 1);
  printf("%g %g %g\n", checksum(), a[4][0], a[4][14]);
}
