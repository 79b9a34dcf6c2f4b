// Parameters of variably modified types: a pointer to rows whose length is known only at run time, written with the
// array syntax and with the pointer syntax, keeps the size of a pointer, and its steps go by the row.
#include <stdio.h>

int width = 1;

static void mark(char rows[2][width]) { rows[1][0] = (char)width; }

static long sum_rows(int n, int m, long (*rows)[m]) {
  long sum = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < m; j++) sum += rows[i][j] * (i + 1);
  return sum + (long)sizeof(*rows) + (long)sizeof(rows);
}

int main(void) {
  char bytes[16] = {0};
  width = 5;
  mark((char(*)[width])bytes);
  long table[3][4];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) table[i][j] = i * 10 + j;
  printf("%d %ld\n", bytes[width], sum_rows(3, 4, table));
  return 0;
}
