// Complex values as arguments, results, members and variable arguments.
#include <stdarg.h>
#include <stdio.h>

// Passes complex values of three widths through calls, a variable argument list and a struct
// member. FAMILY makes a step function and a driver for each width, and the driver feeds each
// result into the next step, so an error carries on into the later lines.
#define APART __attribute__((noinline))
// Counting n down to 0 ends on the division, with w and its conjugate taking turns: 6 + 1i, 7 +
// 7i, 15, then 15 / (1 + 1i) = 7.5 - 7.5i.
#define FAMILY(name, type)                                                                                \
  APART static _Complex type name##_step(int n, _Complex type a, _Complex type b) { return n ? a * b + n : a / b; } \
  static void name(void) {                                                                                \
    _Complex type z = 1 + 2i, w = 1 - 1i;                                                                 \
    for (int n = 3; n >= 0; n--) {                                                                        \
      z = name##_step(n, z, n & 1 ? w : ~w);                                                              \
      printf("%g %g %d\n", (double)__real__ z, (double)__imag__ z, z == w);                               \
    }                                                                                                     \
  }
FAMILY(floats, float)
FAMILY(doubles, double)
FAMILY(long_doubles, long double)

APART static _Complex double sum(int n, ...) {
  va_list list;
  va_start(list, n);
  _Complex double total = 0;
  while (n--) total += va_arg(list, _Complex double);
  va_end(list);
  return total;
}

int main(void) {
  floats(), doubles(), long_doubles();
  struct { char c; _Complex double z; } record = {1, sum(2, 1.0 + 2.0i, 0.5 - 8.0i)};
  printf("%g %g\n", __real__ record.z, __imag__ record.z);
  return 0;
}
