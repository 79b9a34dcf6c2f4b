// Negation flips the sign bit of every floating value, a NaN and a zero included, in scalar code and in loops.
#include <stdio.h>

// Negates the same six seeds in three floating types and prints their sign bits before and after.
// For each type the macro makes its own arrays and functions: a negation in place, one behind a
// call, one in a loop over whole arrays and some of constants. The types share only the seeds, so
// the order of the calls in main decides nothing but the order of the output lines.
#define N 300

// Volatile, so the values are read at run time and their negations cannot be worked out while
// compiling.
volatile double seeds[] = {__builtin_nan(""), -__builtin_nan(""), 0.0, -0.0, 1.5, -__builtin_inf()};

#define CHECK(T, suffix)                                                                                              \
  T suffix##_in[N], suffix##_out[N];                                                                                  \
  static __attribute__((noinline)) T negate_##suffix(T x) { return -x; }                                              \
  static void check_##suffix(void) {                                                                                  \
    for (int i = 0; i < N; i++) suffix##_in[i] = (T)seeds[i % 6];                                                     \
    for (int i = 0; i < N; i++) suffix##_out[i] = -suffix##_in[i];                                                    \
    printf(#T ":");                                                                                                   \
    for (int i = 0; i < 6; i++) {                                                                                     \
      T x = suffix##_in[i];                                                                                           \
      printf(" %d%d%d", !!__builtin_signbit(x), !!__builtin_signbit(-x), !!__builtin_signbit(negate_##suffix(x)));    \
    }                                                                                                                 \
    printf(" | loop");                                                                                                \
    int flipped = 0;                                                                                                  \
    for (int i = 0; i < N; i++) flipped += !__builtin_signbit(suffix##_out[i]) != !__builtin_signbit(suffix##_in[i]); \
    printf(" %d of %d", flipped, N);                                                                                  \
    const T folded[] = {-(T)__builtin_nan(""), -(-(T)__builtin_nan("")), -(T)0.0};                                    \
    printf(" | folded %d%d%d\n", !!__builtin_signbit(folded[0]), !!__builtin_signbit(folded[1]),                      \
           !!__builtin_signbit(folded[2]));                                                                           \
  }

CHECK(float, f)
CHECK(double, d)
CHECK(long double, l)

int main(void) {
  check_f();
  check_d();
  check_l();
}
