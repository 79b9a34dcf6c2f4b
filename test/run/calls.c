// Records by value, narrow and numerous arguments, and calls through pointers.
#include <stdio.h>

// Each routine mixes the values it is handed into one result that `main` prints, so an argument
// that arrives in the wrong place, width or alignment changes the output. `APART` keeps most of
// them out of line, so that their arguments really are passed.
#define APART __attribute__((noinline))
struct small { char c; short s; };
struct big { long a[9]; double d; char tail[3]; };
struct aligned { _Alignas(64) int i; };

APART static struct small swapped(struct small x) { return (struct small){x.s, x.c}; }
APART static struct big changed(struct big x, struct big y) {
  // The increment touches only the callee's copy of `y`. With both arguments equal to `b`, every
  // element becomes 10 while the caller's `b.a[8]` stays 9.
  for (int i = 0; i < 9; i++) x.a[i] += y.a[8 - i]++;
  x.tail[2] = 'z';
  return x;
}
// The address modulo 64 is 0 when the parameter is aligned as its type demands, leaving 2 + 1 = 3.
APART static int misalignment(char c, struct aligned x) { return (volatile long)&x % 64 + x.i + c; }
// The sum is formed in `int` and cut to eight bits on return: 30101 becomes -107.
APART static signed char narrow(signed char a, unsigned char b, short c, unsigned short d, _Bool e) { return a + b + c + d + e; }
APART static double many(int a, float b, long c, double d, char e, float f, short g, long h, float i, int j, char k, double l) {
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j + 11 * k + 12 * l;
}
// Without a prototype the caller passes a `double` and an `int`, which are converted to the
// declared types on entry.
static int old_style(x, y) float x; char y; { return x * y; }
static unsigned twice(unsigned x) { return 2 * x; }
static unsigned square(unsigned x) { return x * x; }
static int fibonacci(int n) { return n < 2 ? n : fibonacci(n - 1) + fibonacci(n - 2); }

// The loop's three values move round at once.
APART static int rotate(int a, int b, int c, int turns) {
  while (turns--) { int t = a; a = b; b = c; c = t; }
  return 100 * a + 10 * b + c;
}

int main(void) {
  struct small s = swapped((struct small){-1, 2});
  struct big b = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 1.5, "ab"}, r = changed(b, b);
  printf("%d %d, %ld %ld %g %.3s, %ld %d\n", s.c, s.s, r.a[0], r.a[8], r.d, r.tail, b.a[8], b.tail[2]);
  printf("%d %d\n", misalignment(1, (struct aligned){2}), narrow(-100, 200, -30000, 60000, 1));
  printf("%g %d\n", many(1, 2.5f, 3, 4.5, -5, 6.5f, -7, 8, 9.5f, -10, -11, 12.5), old_style(2.5, 4));
  // Volatile entries make each call load its pointer at run time.
  unsigned (*volatile table[])(unsigned) = {twice, square};
  printf("%u %u %d %d\n", table[0](1u << 31), table[1](-3), table[0] == twice, fibonacci(15));
  for (int turns = 0; turns < 4; turns++) printf("%d\n", rotate(1, 2, 3, turns));
  return 3;
}
