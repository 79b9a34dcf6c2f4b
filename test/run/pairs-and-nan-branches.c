// Operations on register pairs whose result may overlap an operand, and inverted branches on a NaN.
#include <stdio.h>

// Returns long doubles by index, by choice and as constants from functions kept out of line, then
// runs six comparisons with zero on a negative, a zero, a positive and a NaN. The volatile inputs
// keep the results from being computed in advance.
#define APART __attribute__((noinline))

APART long double element(long double* p, long i) { return p[i]; }
APART long double shifted(long i, long double* p) { return p[i + 1]; }
APART long double or_constant(long c, long double x) { return c ? x : 0x1.0000000000000002p+3L; }
APART long double or_zero(long c, long double x) { return c > 0 ? 0 : x; }
APART long double either(long double a, long double b, double c) { return c < 0 ? b : a; }

volatile int taken;
// The two tests carry opposite likelihoods, so each comparison is laid out both ways. Both fold
// into taken: a NaN passes only ne, giving 0 * 2 + 1 = 1, then 1 * 3 + 1 = 4, while -1, 0 and 1
// each pass three comparisons and end at 172.
#define BRANCH(name, test, likely)                                  \
  APART void name(double d, float f) {                              \
    if (__builtin_expect(d test 0, likely)) taken = taken * 2 + 1;  \
    if (__builtin_expect(f test 0, !likely)) taken = taken * 3 + 1; \
  }
BRANCH(gt, >, 0) BRANCH(ge, >=, 1) BRANCH(lt, <, 1) BRANCH(le, <=, 0) BRANCH(eq, ==, 0) BRANCH(ne, !=, 1)

int main(void) {
  static long double table[] = {1.5L, 0x1.0000000000000004p+0L, -3};
  static volatile long one = 1;
  static const volatile double values[] = {-1, 0, 1, __builtin_nan("")};
  // Both calls read table[1], so the two numbers must match.
  printf("%.20Lf %.20Lf\n", element(table, one), shifted(one - 1, table));
  for (int i = 0; i < 4; i++) {
    const double x = values[i];
    printf("%.20Lf %.20Lf %.20Lf", or_constant(i & one, table[1]), or_zero(i - one, table[1]),
           either(table[0], table[1], x));
    taken = 0;
    gt(x, x), ge(x, x), lt(x, x), le(x, x), eq(x, x), ne(x, x);
    printf(" %d\n", taken);
  }
}
