// A difference whose minuend is negated, -x - y, is a sum of two negated terms. In vector code it was computed as
// -(x + y), which is the negative zero where y is -x; the difference itself is the positive zero there.
#include <stdio.h>

#define N 37

#define CHECK(T, suffix)                                                                                       \
  T suffix##_x[N], suffix##_y[N], suffix##_constant[N], suffix##_scalar[N], suffix##_both[N];              \
  static __attribute__((noinline)) void differences_##suffix(T s, int n) {                                  \
    for (int i = 0; i < n; i++) suffix##_constant[i] = (T)-8 - suffix##_y[i];                               \
    for (int i = 0; i < n; i++) suffix##_scalar[i] = -s - suffix##_y[i];                                    \
    for (int i = 0; i < n; i++) suffix##_both[i] = -suffix##_x[i] - suffix##_y[i];                          \
  }                                                                                                          \
  static void check_##suffix(void) {                                                                         \
    for (int i = 0; i < N; i++) {                                                                            \
      suffix##_y[i] = (T)(i % 3 == 0 ? -8 : i % 5);                                                          \
      suffix##_x[i] = -suffix##_y[i];                                                                        \
    }                                                                                                        \
    differences_##suffix(8, N);                                                                              \
    printf(#T ":");                                                                                          \
    for (int i = 0; i < N; i++)                                                                              \
      printf(" %g/%g/%g", (double)suffix##_constant[i], (double)suffix##_scalar[i], (double)suffix##_both[i]); \
    printf("\n");                                                                                            \
  }

CHECK(float, f)
CHECK(double, d)

int main(void) {
  check_f();
  check_d();
  return 0;
}
