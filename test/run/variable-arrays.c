// Pointers to arrays whose bounds are known only at run time are as wide as any pointer, and index by the bound.
#include <stdio.h>

static __attribute__((noinline)) int sum_column(int rows, int columns, int (*matrix)[columns], int column) {
  int sum = 0;
  for (int row = 0; row < rows; row++) sum += matrix[row][column];
  return sum;
}

static __attribute__((noinline)) void fill(int columns, int (*matrix)[columns], int rows) {
  int(*last)[columns];
  last = matrix + rows - 1;
  for (int row = 0; row < rows; row++)
    for (int column = 0; column < columns; column++) matrix[row][column] = row * 10 + column;
  (*last)[0] = -1;
}

int main(void) {
  int matrix[4][5];
  fill(5, matrix, 4);
  printf("%d %d %d\n", sum_column(4, 5, matrix, 0), sum_column(4, 5, matrix, 3), matrix[3][0]);
}
