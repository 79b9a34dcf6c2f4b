// NaNs, infinities and the sign of zero survive comparisons, selections and arithmetic with constants; the
// classifications tell them, and the least normal and the large finite numbers of each width, apart.
#include <float.h>
#include <stdio.h>

// Seven values, among them a NaN, both infinities and both zeros, are paired in every combination
// and put through comparisons, classifications, selections and arithmetic in float, double and
// long double; then the edges of each type's range are classified. Reading through volatile keeps
// the compiler from working the results out beforehand.
volatile double values[] = {__builtin_nan(""), -__builtin_inf(), -1.5, -0.0, 0.0, 1.5, __builtin_inf()};

// Only a NaN differs from itself; it is printed as a word, without its sign, and %a shows the rest
// exactly, -0 included.
static void show(double x) { x != x ? printf(" nan") : printf(" %a", x); }

// Each comparison with a NaN but != is false, so !(a < b) isn't a >= b: NaN against 1.5 begins
// 010000 1011. Zeros matter in the sums: -0.0 + 0 is 0 while -0.0 - 0 stays -0.0, and 0 - a
// differs from -a when a is 0.0. copysign is left out where b is a NaN.
#define CHECK(T, suffix)                                                                                           \
  static void check_##suffix(T a, T b) {                                                                           \
    printf("%d%d%d%d%d%d ", a == b, a != b, a < b, a <= b, a > b, a >= b);                                         \
    printf("%d%d%d%d", __builtin_isunordered(a, b), __builtin_islessgreater(a, b), !(a < b), a != 0);              \
    printf(" %d%d%d", !!__builtin_isnan(a), __builtin_isinf_sign(a), !!__builtin_isfinite(a));                     \
    printf(" %d%d", __builtin_fpclassify(1, 2, 3, 4, 5, a), __builtin_isnormal(a));                                \
    show(a > b ? a : b), show(a < b ? a : b), show(a >= b ? b : a), show(a != b ? (T)1 : (T)-0.0);                 \
    T kept = b;                                                                                                    \
    if (!(a <= kept)) kept = a;                                                                                    \
    show(kept), show(a + 0), show(a - 0), show(0 - a), show(-a), show(a * 1), show(a / b);                         \
    show(__builtin_fabs##suffix(a));                                                                               \
    if (b == b) show(__builtin_copysign##suffix(a, b));                                                            \
    puts("");                                                                                                      \
  }

CHECK(float, f)
CHECK(double, )
CHECK(long double, l)

int main(void) {
  for (int i = 0; i < 7; i++)
    for (int j = 0; j < 7; j++) {
      check_f(values[i], values[j]);
      check_(values[i], values[j]);
      check_l(values[i], values[j]);
    }
// Halving the least normal number gives a subnormal, 04, and doubling the largest power gives
// infinity, 02; normal numbers print 13. The last printf shows that the built-in evaluates its
// argument once: i ends at 1.
#define EDGES(T, least, largest)                                                                                   \
  {                                                                                                                \
    volatile T edges[] = {least, -least, least / 2, -least / 2, largest, -largest, largest * 2};                   \
    for (int i = 0; i < 7; i++)                                                                                    \
      printf("%d%d", __builtin_isnormal(edges[i]), __builtin_fpclassify(1, 2, 3, 4, 5, edges[i]));               \
    int i = 0;                                                                                                     \
    const int once = __builtin_isnormal(edges[i++]);                                                               \
    printf(" %d %d\n", once, i);                                                                                   \
  }
  // The largest power of two rather than the largest number: a host with another long double holds it exactly too.
  EDGES(float, FLT_MIN, 0x1p127f)
  EDGES(double, DBL_MIN, 0x1p1023)
  EDGES(long double, LDBL_MIN, 0x1p16383L)
}
