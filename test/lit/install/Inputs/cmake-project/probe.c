/*
 * Tells which compiler built it by whether __qx__ is defined.
 */
#include <stdio.h>

int main(void) {
#ifdef __qx__
  puts("compiled for QX");
#else
  puts("compiled for the host");
#endif
  return 0;
}
