// An array of pointers to rows whose length is known only at run time has the size of its pointers, and each steps by
// the row.
#include <stdio.h>

volatile int three = 3;

int main(void) {
  const int columns = three;
  int matrix[4][columns];
  for (int row = 0; row < 4; row++)
    for (int column = 0; column < columns; column++) matrix[row][column] = row * 10 + column;

  int(*rows[2])[columns];
  rows[0] = matrix;
  rows[1] = matrix + 3;
  (*rows[1])[0] = -1;
  rows[1] -= 1;
  int sum = 0;
  for (int row = 0; row < 2; row++) sum += rows[0][row][2] + rows[1][row][1];
  printf("%d %d %d %d\n", (int)sizeof rows, sum, (int)(rows[1] - rows[0]), matrix[3][0]);
}
