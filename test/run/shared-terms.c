// Sums, products and exclusive ors whose terms an earlier one shares. Floating terms are added and divided as they are
// written: sharing may not regroup them or turn a division into a product under exact options.
// QX-FLAGS: -fno-fast-math

#include <stdio.h>

#define APART __attribute__((noinline))

// (a + b) + c is 1; a + (b + c) would be 0.
APART static void float_sums(double a, double b, double c, double* out) {
  out[0] = b + c;
  out[1] = a + b + c;
  out[2] = a + b + c + a;
}

// 49 / 49 is 1; 49 * (1 / 49) is not.
APART static void float_quotients(double a, double b, double c, double* out) {
  out[0] = a / c;
  out[1] = b / c;
  out[2] = a / c / b;
}

APART static void integer_sums(long a, long n, long d, long e, long* out) {
  long m = -n;
  out[0] = a - n + d;
  out[1] = a + m + e;
  out[2] = a + d + e - n;
  out[3] = d + e;
  out[4] = a + d + e;
}

// The sums wrap at 32 bits in whichever order their terms are added.
APART static void unsigned_sums(unsigned a, unsigned b, unsigned c, unsigned* out) {
  out[0] = a + b - c;
  out[1] = a + b + c;
  out[2] = b - c + 7u;
}

// a - b, -b + a and a + (-b) are one value, also with a branch between them.
APART static void subtractions(long a, long b, long c, long* out) {
  out[0] = a - b;
  if (c > 0) out[1] = c;
  long m = -b;
  out[2] = m + a;
  out[3] = a - b + c;
  out[4] = c - b + a;
}

// After j = i + 4, base[j - 6] reads base[i - 2]: the constant moves into the address, also where it is negative.
APART static long displaced(const long* base, unsigned long i) {
  unsigned long j = i + 4;
  return base[j - 6] * 3 + base[j + 2] + (long)(j - 9);
}

APART static void exclusive_ors(unsigned a, unsigned b, unsigned c, unsigned d, unsigned* out) {
  out[0] = ~(a ^ b);
  out[1] = ~(a ^ b ^ c);
  out[2] = ~(~(a ^ b ^ d) ^ c);
  out[3] = a ^ b ^ c ^ d;
}

int main(void) {
  double f[3];
  float_sums(1e16, -1e16, 1, f);
  printf("%a %a %a\n", f[0], f[1], f[2]);
  float_quotients(49, 49, 49, f);
  printf("%a %a %a\n", f[0], f[1], f[2]);
  long l[5];
  integer_sums(0x7fffffffffffff00, -0x10, 5, -7, l);
  printf("%ld %ld %ld %ld %ld\n", l[0], l[1], l[2], l[3], l[4]);
  unsigned u[4];
  unsigned_sums(0xfffffff0u, 0x20, 0x30, u);
  printf("%u %u %u\n", u[0], u[1], u[2]);
  l[1] = 0;
  subtractions(0x7fffffffffffff00, -0x20, 3, l);
  printf("%ld %ld %ld %ld %ld\n", l[0], l[1], l[2], l[3], l[4]);
  const long table[12] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233};
  printf("%ld\n", displaced(table, 5));
  exclusive_ors(0x12345678, 0x0f0f0f0f, 0xdeadbeef, 0x00ff00ff, u);
  printf("%x %x %x %x\n", u[0], u[1], u[2], u[3]);
}
