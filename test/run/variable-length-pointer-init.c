// A pointer to rows of run-time length may be initialised where it is declared, in a block and in a for statement,
// and its rows step by the length its declaration set.
#include <stdio.h>

int width = 1;

int main(void) {
  int buffer[24];
  for (int i = 0; i < 24; i++) buffer[i] = i * 3;
  width = 6;
  int n = width;
  int(*p)[n] = (int(*)[n])buffer;
  long sum = 0;
  for (int(*row)[n - 2] = (int(*)[n - 2])buffer; row < (int(*)[n - 2])(buffer + 20); row++) sum += (*row)[1];
  printf("%d %d %ld %ld %ld\n", p[2][1], p[3][5], (long)sizeof(*p), (long)((char*)(p + 1) - (char*)p), sum);
  return 0;
}
