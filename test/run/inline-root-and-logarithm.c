// The inline square root and logarithm against the library's, over all rows of the tables and all exponents.
// QX-FLAGS: -ffast-math -mno-vector -msimdgen-options -qP3OPT_inline=true
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

double (*volatile library_sqrt)(double) = sqrt, (*volatile library_log)(double) = log;

__attribute__((noinline, section(".text.apart"))) double root(double x) { return sqrt(x); }
__attribute__((noinline)) double logarithm(double x) { return log(x); }

static uint64_t bits(double x) {
  uint64_t word;
  memcpy(&word, &x, sizeof word);
  return word;
}

static double number(uint64_t word) {
  double x;
  memcpy(&x, &word, sizeof x);
  return x;
}

static int within(uint64_t units, double a, double b) { return bits(a) - bits(b) + units <= 2 * units; }

// Called where the stack is deeper than it has been, so that the two have just had it extended to their own frames:
// they write nothing below them.
__attribute__((noinline)) int at_new_depth(double x) {
  volatile double deeper[64];
  deeper[0] = x;
  return within(8, logarithm(deeper[0]), library_log(x)) + ((bits(root(-deeper[0])) >> 51 & 0xfff) == 0xfff);
}

int main(void) {
  int bad_roots = 0, bad_logarithms = 0;
  uint64_t random = 1;
  for (int i = 0; i < 20000; i++) {
    random = random * 6364136223846793005u + 1442695040888963407u;
    const uint64_t exponent = i % 2 ? 1 + i / 2 % 2046 : 1021 + i / 2 % 4;
    const double x = number(exponent << 52 | random >> 12);
    bad_roots += !within(1, root(x), library_sqrt(x)) + !within(1, sqrt(x), library_sqrt(x));
    bad_logarithms += !within(8, logarithm(x), library_log(x)) + !within(8, log(x), library_log(x));
  }
  printf("%d %d\n", bad_roots, bad_logarithms);

  // The tables serve normal numbers only, and a subnormal is scaled into their range.
  int bad_subnormals = 0;
  for (int i = 0; i < 4000; i++) {
    random = random * 6364136223846793005u + 1442695040888963407u;
    const double x = number(random >> (12 + i % 52));
    bad_subnormals += !within(1, root(x), library_sqrt(x)) + !within(8, logarithm(x), library_log(x));
  }
  printf("%d %d\n", bad_subnormals, at_new_depth(3.0));

  static const volatile uint64_t specials[] = {0, 1ull << 63, 0x3ffull << 52, 0x400ull << 52, 0x7ffull << 52};
  for (int i = 0; i < 5; i++)
    printf("%llx %llx\n", (unsigned long long)bits(root(number(specials[i]))),
           (unsigned long long)bits(logarithm(number(specials[i]))));
  // These come out as the double nearest to the root.
  static const volatile double exact[] = {2.0, 4.0, 0.5, 1e300};
  for (int i = 0; i < 4; i++) printf("%llx\n", (unsigned long long)bits(root(exact[i])));
  static const volatile uint64_t invalid[] = {0xbffull << 52, 0xfffull << 52, 0xfffull << 51, (0x7ffull << 52) + 1};
  for (int i = 0; i < 4; i++)
    printf("%d %d\n", (bits(root(number(invalid[i]))) >> 51 & 0xfff) == 0xfff,
           (bits(logarithm(number(invalid[i]))) >> 51 & 0xfff) == 0xfff);
}
