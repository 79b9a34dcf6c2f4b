// Arguments that travel in memory: all calls share the slots, and caller and callee agree on where a value lies.
#include <stdarg.h>
#include <stdio.h>

// Reads variadic and fixed arguments of several widths back and combines them, so a value fetched
// from the wrong place changes a printed result.
#define NOINLINE __attribute__((noinline))

NOINLINE int sum(int count, ...) {
  va_list list;
  va_start(list, count);
  int total = 0;
  while (count--) total += va_arg(list, int);
  va_end(list);
  return total;
}

NOINLINE long double second_quad(int first, ...) {
  va_list list;
  va_start(list, first);
  long double a = va_arg(list, long double);
  int between = va_arg(list, int);
  long double b = va_arg(list, long double);
  va_end(list);
  return b - a * between + first;
}

NOINLINE long double many(char a, long double b, float c, long double d, short e, long double f, float g,
                          unsigned char h, long double i, int j, float k) {
  printf("%d %.3Lf %.3f %.3Lf %d %.3Lf %.3f %d %.3Lf %d %.3f\n", a, b, c, d, e, f, g, h, i, j, k);
  return f / 4 + i;
}

int main(void) {
  volatile int x = 5;
  // 2^60 + 1 needs 61 significant bits, more than a double has, so narrowing on the way would
  // show: second_quad gives 2^60 + 2.
  volatile long double fine = 0x1p60L + 1;
  printf("%d %d\n", x + 1, sum(2, 7, 8));
  // The inner calls run while the outer list is being built, so an outer argument stored too early
  // in a shared slot would be overwritten. The total is 228, of which the nested nine give 81.
  printf("%d\n", sum(10, x, 2, 3, sum(9, 1, 2, 3, 4, 5, 6, 7, 8, x * 9), 5, 6, 7, x * 3, sum(1, 100), x - 1));
  printf("%ld\n", (long)second_quad(1, fine, 1, fine * 2));
  printf("%.3Lf\n", many(1, 2.5L, 3.25f, fine, -5, fine * 4, 7.5f, 200, -9.0L, -10, x / 2.0f));
}
