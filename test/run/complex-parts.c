// Complex values in arrays, copied records and conditions, between complex kinds, as variable and stack arguments;
// the parts of a real value.
#include <stdarg.h>
#include <stdio.h>

// Exercises GNU complex arithmetic where values are copied, passed, converted and tested. main
// calls the small functions, which are kept out of line so that arguments and results really cross
// a call, and prints each result, mostly through show, which widens every kind to long double
// first. The order in main matters: table is changed after its sum is taken, and counted adds up
// over all the conditions.
#define APART __attribute__((noinline))

struct pair {
  int tag;
  _Complex float z[3];
  _Complex long double w;
};

static _Complex double table[4] = {1 + 1i, 2 - 3i, -0.5i, 4};

APART static struct pair copied(struct pair p) {
  struct pair q = p;
  q.z[1] *= q.z[2];
  // Uses the z[0] that was copied unchanged: (8 - 4i) / (2 + 2i) is 1 - 3i.
  q.w = q.w / (q.z[0] + 1);
  return q;
}

// The later parameters arrive in memory.
APART static _Complex double many(_Complex double a, _Complex double b, _Complex double c, _Complex double d,
                                  _Complex double e, _Complex float f, _Complex long double g) {
  return a - b * c + d / e + f - g;
}

// A complex float is not promoted when passed through the dots, unlike a plain float, so it is
// read back under its own type. Each step doubles the total: 1 + 1i, 4 + 2i, 8 + 1i.
APART static _Complex float floats(int n, ...) {
  va_list list;
  va_start(list, n);
  _Complex float total = 0;
  while (n--) total = total * 2 + va_arg(list, _Complex float);
  va_end(list);
  return total;
}

APART static _Complex long double long_doubles(int n, ...) {
  va_list list;
  va_start(list, n);
  _Complex long double total = 1;
  while (n--) total *= va_arg(list, _Complex long double);
  va_end(list);
  return total;
}

// One bit for each test. A complex value is true if either part is nonzero, so 2i sets bit 1; the
// three calls in main give 14, 3 and 7.
APART static int tests(_Complex double z, _Complex float w) {
  int seen = 0;
  if (z) seen |= 1;
  if (z == w) seen |= 2;
  if (z != 1) seen |= 4;
  seen |= (!w) << 3;
  return seen;
}

// A condition with side effects runs them once.
static int counted;
APART static _Complex double count(double imaginary) { return counted++ * 0 + imaginary * 1i; }

static void show(const char* what, _Complex long double z) {
  printf("%s %g %g\n", what, (double)__real__ z, (double)__imag__ z);
}

int main(void) {
  struct pair p = {7, {1 + 2i, 3 - 1i, 0.5 + 0.25i}, 8 - 4i};
  struct pair q = copied(p);
  show("copied", q.z[1]);
  show("record", q.w);
  printf("tag %d, first kept %d\n", q.tag, q.z[0] == p.z[0]);

  _Complex double sum = 0;
  // The ~ conjugates. Terms i and 3 - i are conjugates of each other, so the imaginary parts
  // cancel and the sum is 11.
  for (int i = 0; i < 4; i++) sum += table[i] * ~table[3 - i];
  show("table", sum);
  table[2] = -table[1];
  show("negated", table[2]);

  show("many", many(1 + 1i, 2, 3i, 4 - 2i, 1 + 1i, 0.5f - 1i, 2 + 2i));
  show("floats", floats(3, (_Complex float)(1 + 1i), (_Complex float)2, (_Complex float)(-3i)));
  show("long doubles", long_doubles(2, (_Complex long double)(1 + 2i), (_Complex long double)(3 - 1i)));

  _Complex float narrowed = table[1];
  _Complex long double widened = narrowed;
  int whole = (int)table[3];
  double real = table[1];
  show("narrowed", widened);
  printf("converted %d %g\n", whole, real);

  printf("tests %d %d %d\n", tests(0, 0), tests(1, 1), tests(2i, 2i));
  int taken = 0;
  _Complex double kept;
  if ((kept = count(0))) taken |= 1;
  if (count(-2)) taken |= 2;
  // Calls count for 3, 2, 1 and 0, the last one ending the loop, so taken grows by 12 and counted
  // by 4.
  for (double i = 3; count(i); i--) taken += 4;
  _Bool truth = count(0.5);
  printf("conditions %d %d %d %g\n", taken, counted, truth, __imag__ kept);
  // The optimiser folds the absolute values of the constant product's parts.
  _Complex long double w = 0.2L - 0.3iL;
  // The product is -0.21 - 0.27i, which is why the check below adds 0.21 and 0.27 before taking
  // absolute values.
  w = w * (0.3L - (0.0F + 1.0iF) * 0.9L);
  int counter = 1;
  int imaginary = __imag__ ++counter, real_part = __real__ (counter += 3);
  printf("parts of a real %d %d %d %g\n", imaginary, real_part, counter, (double)__imag__ (real = 2.5));
  printf("folded %d %d\n", __builtin_fabsl(__real__ w + 0.21L) < 0.001L, __builtin_fabsl(__imag__ w + 0.27L) < 0.001L);
  return 0;
}
