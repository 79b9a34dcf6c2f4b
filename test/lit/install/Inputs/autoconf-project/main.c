/*
 * Prints the settings from config.h and a root sum of 2016, as root_sum turns the squares back
 * into 0 to 63 and adds them.
 */
#include "config.h"

#include <stdio.h>

double root_sum(const double* values, int n);

int main(void) {
  static double squares[64];
  for (int i = 0; i < 64; i++) squares[i] = (double)i * i;
  char text[64];
  snprintf(text, sizeof text, "%g", root_sum(squares, 64));
#ifdef WORDS_BIGENDIAN
  const char* order = "big";
#else
  const char* order = "little";
#endif
  printf("host %s, long of %d bytes, %s-endian, root sum %s\n", HOST, SIZEOF_LONG, order, text);
  return 0;
}
