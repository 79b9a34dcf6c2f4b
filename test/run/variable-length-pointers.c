// Pointers to rows whose length is known only at run time keep the size of a pointer, and their steps go by the row.
#include <stdio.h>

int width = 1;

int main(void) {
  char bytes[16] = {0};
  width = 5;
  char(*rows)[width];
  rows = (char(*)[width])bytes;
  rows[1][0] = (char)width;
  long table[3][4];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) table[i][j] = i * 10 + j;
  int m = width - 1;
  long(*lines)[m];
  lines = table;
  long sum = 0;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < m; j++) sum += lines[i][j] * (i + 1);
  printf("%d %ld %ld %ld\n", bytes[width], sum, (long)sizeof(*lines), (long)sizeof(lines));
  return 0;
}
