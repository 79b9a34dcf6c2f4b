/*
 * Exits with 0 only if the squares of 0 to 99 add up to 328350.
 */
#include <stdio.h>

long sum(const long* values, int count);

int main(void) {
  long values[100];
  for (int i = 0; i < 100; ++i) values[i] = i * i;
  printf("sum of squares %ld\n", sum(values, 100));
  return sum(values, 100) == 328350 ? 0 : 1;
}
