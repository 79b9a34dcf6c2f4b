// Pointers to arrays whose bounds are known only at run time are as wide as any pointer, alone or in an array, and
// step by the bound.
#include <stdio.h>

volatile int three = 3;

static __attribute__((noinline)) int sum_column(int rows, int columns, int (*matrix)[columns], int column) {
  int sum = 0;
  for (int row = 0; row < rows; row++) sum += matrix[row][column];
  return sum;
}

static __attribute__((noinline)) int pick(int columns, int (**rows)[columns], int column) {
  int(*picked[2])[columns];
  picked[0] = rows[0];
  picked[1] = rows[1] + 1;
  printf("%d\n", (int)sizeof picked);
  return (*picked[1])[column] + picked[0][1][column] + (int)(picked[1] - picked[0]);
}

int main(void) {
  const int columns = three;
  int matrix[4][columns];
  for (int row = 0; row < 4; row++)
    for (int column = 0; column < columns; column++) matrix[row][column] = row * 10 + column;

  int(*last)[columns];
  last = matrix + 3;
  (*last)[0] = -1;
  int(*rows[2])[columns];
  rows[0] = matrix;
  rows[1] = matrix + 1;
  printf("%d %d %d\n", sum_column(4, columns, matrix, 0), sum_column(4, columns, matrix, 2), pick(columns, rows, 2));
  printf("%d %d\n", last[-1][1], (int)(last - matrix));
}
