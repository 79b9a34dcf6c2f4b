// The processor's vector builtins of arithmetic, logic and shifts, for every element type, against the same
// operation element by element: both vectors, a scalar first, a scalar second.
// THROUGH: qxc
#include "Inputs/vector-builtins.h"

// Generates a function for each builtin and element type from lists of expressions, and main calls
// them. Each function loads whole arrays, applies the builtin inside QX, stores the result in an
// r_ array, computes the same in a plain loop into a want_ array and hands both to COMPARE. The
// tests of one element type share its arrays: the inputs are written once, before the first test,
// while r_ and want_ are overwritten by test after test, so a comparison has to come before the
// next store.
#define BINARY_TYPES(X) X(si, int) X(sl, long) X(ui, unsigned) X(ul, unsigned long)

// The inputs mix signs and sizes: x starts -4000, 96037 and y starts -13, 26, -39. No y is zero,
// because it serves as a divisor. The expected products are computed in T, so for int the values
// must stay small enough not to overflow; at i = 4 the product is 396148 * -65 = -25749620.
#define DATA(s, T)                                  \
  static T x_##s[LANES], y_##s[LANES], r_##s[LANES], \
      want_##s[LANES];                              \
  static void fill_##s(void) {                      \
    for (int i = 0; i < LANES; ++i) {               \
      x_##s[i] = (T)(i * 37 - 4000 + (i % 5) * 100000); \
      y_##s[i] = (T)((i % 2 ? 1 : -1) * (i + 1) * 13); \
    }                                               \
  }
// Each of the four types gets arrays of its own, named by suffix. They have to be declared before
// the tests, which refer to them directly.
BINARY_TYPES(DATA)
static void fill(void) {
// T goes unused here, but BINARY_TYPES passes two arguments to whatever macro it is given.
#define FILL(s, T) fill_##s();
  BINARY_TYPES(FILL)
}

// r = op(x, y), r = op(x[3], y) and, where the stem has one, r = op(x, y[3]).
#define VECTORS(stem, s, T, expr)                                                                          \
  static void stem##_##s(void) {                                                                           \
    QX(__builtin_qx_vst##s(__builtin_qx_##stem##s(__builtin_qx_vld##s(x_##s), __builtin_qx_vld##s(y_##s)), \
                                   r_##s);)                                                                 \
    for (int i = 0; i < LANES; ++i) {                                                                      \
      T a = x_##s[i], b = y_##s[i];                                                                        \
      want_##s[i] = (T)(expr);                                                                             \
    }                                                                                                      \
    COMPARE(#stem #s, r_##s, want_##s, LANES);                                                             \
  }
// The scalar stands in for the left operand in every lane, which matters for subtraction and
// division. For int it is x[3] = 296111, so vssub expects 296111 + 13 = 296124 in lane 0. For the
// floating types x[3] is -48.5.
#define SCALAR_FIRST(stem, s, T, expr)                                                                    \
  static void stem##_##s(void) {                                                                          \
    QX(__builtin_qx_vst##s(__builtin_qx_##stem##s(x_##s[3], __builtin_qx_vld##s(y_##s)), r_##s);)   \
    for (int i = 0; i < LANES; ++i) {                                                                     \
      T a = x_##s[3], b = y_##s[i];                                                                       \
      want_##s[i] = (T)(expr);                                                                            \
    }                                                                                                     \
    COMPARE(#stem #s, r_##s, want_##s, LANES);                                                            \
  }
// Only vdivs uses this shape. The divisor is y[3], which is 52 for the integer types and 8 for the
// floating ones. Integer quotients are cut towards zero: -4000 / 52 gives -76 in lane 0 of the
// signed types.
#define SCALAR_SECOND(stem, s, T, expr)                                                                   \
  static void stem##_##s(void) {                                                                          \
    QX(__builtin_qx_vst##s(__builtin_qx_##stem##s(__builtin_qx_vld##s(x_##s), y_##s[3]), r_##s);)   \
    for (int i = 0; i < LANES; ++i) {                                                                     \
      T a = x_##s[i], b = y_##s[3];                                                                       \
      want_##s[i] = (T)(expr);                                                                            \
    }                                                                                                     \
    COMPARE(#stem #s, r_##s, want_##s, LANES);                                                            \
  }

// Of every element type.
#define ARITHMETIC(X, s, T)                                          \
  X(VECTORS, vadd, s, T, a + b) X(SCALAR_FIRST, vsadd, s, T, a + b)  \
  X(VECTORS, vsub, s, T, a - b) X(SCALAR_FIRST, vssub, s, T, a - b)  \
  X(VECTORS, vmul, s, T, a * b) X(SCALAR_FIRST, vsmul, s, T, a * b)  \
  X(VECTORS, vdiv, s, T, a / b) X(SCALAR_FIRST, vsdiv, s, T, a / b)  \
  X(SCALAR_SECOND, vdivs, s, T, a / b)                               \
  X(VECTORS, vmax, s, T, a > b ? a : b) X(SCALAR_FIRST, vsmax, s, T, a > b ? a : b) \
  X(VECTORS, vmin, s, T, a < b ? a : b) X(SCALAR_FIRST, vsmin, s, T, a < b ? a : b)
// The bitwise operations are kept apart from ARITHMETIC because C does not define them for
// floating operands, and the floating types reuse ARITHMETIC alone. veqv sets the bits in which
// its operands agree: 12 and 10 differ in 6, and ~6 is -7.
#define INTEGER_OPERATIONS(X, s, T)                                  \
  ARITHMETIC(X, s, T)                                                \
  X(VECTORS, vand, s, T, a & b) X(SCALAR_FIRST, vsand, s, T, a & b)  \
  X(VECTORS, vor, s, T, a | b) X(SCALAR_FIRST, vsor, s, T, a | b)    \
  X(VECTORS, vxor, s, T, a ^ b) X(SCALAR_FIRST, vsxor, s, T, a ^ b)  \
  X(VECTORS, veqv, s, T, ~(a ^ b)) X(SCALAR_FIRST, vseqv, s, T, ~(a ^ b))

// The first argument is itself the name of a macro. DEFINE(SCALAR_FIRST, vsadd, si, int, a + b)
// becomes SCALAR_FIRST(vsadd, si, int, a + b), which defines vsadd_si. An expression must have no
// comma outside parentheses, or it would split on the way.
#define DEFINE(shape, stem, s, T, expr) shape(stem, s, T, expr)
// Each shape names its function by stem and suffix, so the call needs neither the shape nor the
// expression.
#define CALL(shape, stem, s, T, expr) stem##_##s();
// Fixes DEFINE as the action, leaving a macro of two arguments as BINARY_TYPES expects.
#define DEFINE_ALL(s, T) INTEGER_OPERATIONS(DEFINE, s, T)
// Makes 21 functions for each of the four types. Signed and unsigned versions start from the same
// bits but expect different answers: at i = 5, x is -3815 and y is 78, so vmax expects 78 for int
// but 4294963481 for unsigned.
BINARY_TYPES(DEFINE_ALL)

// The sign of a comparison is all that it promises, as a value of the element's type.
#define SIGN(v) ((v) < 0 ? -1 : (v) > 0)
#define COMPARISON(s, T, Signed)                                                                              \
  static void vcmp_##s(void) {                                                                                \
    Signed signs[LANES], want[LANES];                                                                         \
    QX({                                                                                                      \
      __builtin_qx_vst##s(__builtin_qx_vcmp##s(__builtin_qx_vld##s(x_##s), __builtin_qx_vld##s(y_##s)), r_##s); \
      for (int i = 0; i < LANES; ++i) signs[i] = SIGN((Signed)r_##s[i]);                                      \
    })                                                                                                        \
    for (int i = 0; i < LANES; ++i) want[i] = x_##s[i] < y_##s[i] ? -1 : x_##s[i] > y_##s[i];                 \
    COMPARE("vcmp" #s, signs, want, LANES);                                                                   \
  }
COMPARISON(si, int, int)
COMPARISON(sl, long, long)
COMPARISON(ui, unsigned, int)
COMPARISON(ul, unsigned long, long)

// Shifts take the count first: a vector of counts, or one count for every lane.
#define SHIFTS(s, T, bits)                                                                                         \
  static void shifts_##s(void) {                                                                                   \
    T count[LANES];                                                                                                \
    for (int i = 0; i < LANES; ++i) count[i] = (T)(i % bits);                                                      \
    QX(__builtin_qx_vst##s(__builtin_qx_vsll##s(__builtin_qx_vld##s(count), __builtin_qx_vld##s(x_##s)), r_##s);) \
    for (int i = 0; i < LANES; ++i) want_##s[i] = (T)((unsigned long)x_##s[i] << count[i]);                        \
    COMPARE("vsll" #s, r_##s, want_##s, LANES);                                                                    \
    QX(__builtin_qx_vst##s(__builtin_qx_vssrl##s(5, __builtin_qx_vld##s(x_##s)), r_##s);)                  \
    for (int i = 0; i < LANES; ++i) want_##s[i] = (T)((unsigned T)x_##s[i] >> 5);                                  \
    COMPARE("vssrl" #s, r_##s, want_##s, LANES);                                                                   \
    QX(__builtin_qx_vst##s(__builtin_qx_vsra##s(__builtin_qx_vld##s(count), __builtin_qx_vld##s(x_##s)), r_##s);) \
    for (int i = 0; i < LANES; ++i) want_##s[i] = (T)(x_##s[i] >> count[i]);                                       \
    COMPARE("vsra" #s, r_##s, want_##s, LANES);                                                                    \
    QX(__builtin_qx_vst##s(__builtin_qx_vssla##s(3, __builtin_qx_vld##s(x_##s)), r_##s);)                  \
    for (int i = 0; i < LANES; ++i) want_##s[i] = (T)((unsigned long)x_##s[i] << 3);                               \
    COMPARE("vssla" #s, r_##s, want_##s, LANES);                                                                   \
  }
SHIFTS(si, int, 32)
SHIFTS(sl, long, 64)

// Leading zeros and ones of each element, over its own bits.
#define COUNTS(s, T, bits)                                                                            \
  static void counts_##s(void) {                                                                      \
    QX(__builtin_qx_vst##s(__builtin_qx_vldz##s(__builtin_qx_vld##s(x_##s)), r_##s);)                 \
    for (int i = 0; i < LANES; ++i)                                                                   \
      want_##s[i] = x_##s[i] ? (T)(bits == 32 ? __builtin_clz((unsigned)x_##s[i])                     \
                                              : __builtin_clzl((unsigned long)x_##s[i]))              \
                             : (T)bits;                                                               \
    COMPARE("vldz" #s, r_##s, want_##s, LANES);                                                       \
    QX(__builtin_qx_vst##s(__builtin_qx_vpcnt##s(__builtin_qx_vld##s(x_##s)), r_##s);)                \
    for (int i = 0; i < LANES; ++i)                                                                   \
      want_##s[i] = (T)(bits == 32 ? __builtin_popcount((unsigned)x_##s[i])                           \
                                   : __builtin_popcountl((unsigned long)x_##s[i]));                   \
    COMPARE("vpcnt" #s, r_##s, want_##s, LANES);                                                      \
  }
COUNTS(si, int, 32)
COUNTS(sl, long, 64)
COUNTS(ui, unsigned, 32)
COUNTS(ul, unsigned long, 64)

// (v << n) + z
static void shift_and_add(void) {
  // The expected value is shifted as unsigned long, since shifting a negative value left is
  // undefined in C. Lane 0 gives -4000 * 8 - 77 = -32077.
  QX(__builtin_qx_vstsl(__builtin_qx_vsfasl(__builtin_qx_vldsl(x_sl), 3, -77), r_sl);)
  for (int i = 0; i < LANES; ++i) want_sl[i] = (long)((unsigned long)x_sl[i] << 3) - 77;
  COMPARE("vsfasl", r_sl, want_sl, LANES);
}

// Floating operations on values whose results are exact, so that any rounding gives the same.
#define FLOAT_TYPES(X) X(sf, float) X(df, double)
// x runs in halves from -50, y is a power of two from 1 to 256, positive at odd indices and
// negative at even ones, and z runs in quarters from 0 to 3. Dividing by y changes only the
// exponent, so the quotients stay exact, and the sums and products need few bits.
#define FLOAT_DATA(s, T)                                    \
  static T x_##s[LANES], y_##s[LANES], z_##s[LANES], r_##s[LANES], want_##s[LANES]; \
  static void ffill_##s(void) {                              \
    for (int i = 0; i < LANES; ++i) {                        \
      x_##s[i] = (T)(i - 100) * (T)0.5;                     \
      y_##s[i] = (T)(1 << (i % 9)) * (i % 2 ? 1 : -1);       \
      z_##s[i] = (T)(i % 13) * (T)0.25;                     \
    }                                                        \
  }
// FUSED takes a from z, b from x and c from y. At i = 3 these are 0.75, -48.5 and 8, so vmadd
// expects -36.375 + 8 = -28.375 and vnmsub expects 8 + 36.375 = 44.375. The product is exact, so
// rounding once or twice makes no difference.
FLOAT_TYPES(FLOAT_DATA)

// a × b + c and its kin, of (a, b, c): three vectors, a scalar a, a scalar b.
#define FUSED(stem, scalar_a, scalar_b, s, T, expr)                                                                                 \
  static void stem##_##s(void) {                                                                             \
    QX(__builtin_qx_vst##s(__builtin_qx_##stem##s(__builtin_qx_vld##s(z_##s), __builtin_qx_vld##s(x_##s),      \
                                                 __builtin_qx_vld##s(y_##s)), r_##s);)                         \
    for (int i = 0; i < LANES; ++i) {                                                                           \
      T a = z_##s[i], b = x_##s[i], c = y_##s[i];                                                            \
      want_##s[i] = (expr);                                                                                    \
    }                                                                                                           \
    COMPARE(#stem #s, r_##s, want_##s, LANES);                                                                \
    QX(__builtin_qx_vst##s(__builtin_qx_##scalar_a##s(z_##s[5], __builtin_qx_vld##s(x_##s), __builtin_qx_vld##s(y_##s)), \
                          r_##s);)                                                                              \
    for (int i = 0; i < LANES; ++i) {                                                                           \
      T a = z_##s[5], b = x_##s[i], c = y_##s[i];                                                            \
      want_##s[i] = (expr);                                                                                    \
    }                                                                                                           \
    COMPARE(#scalar_a #s, r_##s, want_##s, LANES);                                                           \
    QX(__builtin_qx_vst##s(__builtin_qx_##scalar_b##s(__builtin_qx_vld##s(z_##s), x_##s[9], __builtin_qx_vld##s(y_##s)), \
                          r_##s);)                                                                              \
    for (int i = 0; i < LANES; ++i) {                                                                           \
      T a = z_##s[i], b = x_##s[9], c = y_##s[i];                                                            \
      want_##s[i] = (expr);                                                                                    \
    }                                                                                                           \
    COMPARE(#scalar_b #s, r_##s, want_##s, LANES);                                                            \
  }

#define FLOAT_OPERATIONS(X, s, T) ARITHMETIC(X, s, T)
#define FLOAT_DEFINE_ALL(s, T) FLOAT_OPERATIONS(DEFINE, s, T)
FLOAT_TYPES(FLOAT_DEFINE_ALL)
COMPARISON(sf, float, float)
COMPARISON(df, double, double)

#define ALL_FUSED(s, T)                                      \
  FUSED(vmadd, vsmadd, vmadds, s, T, a * b + c)              \
  FUSED(vmsub, vsmsub, vmsubs, s, T, a * b - c)              \
  FUSED(vnmadd, vsnmadd, vnmadds, s, T, -(a * b + c))        \
  FUSED(vnmsub, vsnmsub, vnmsubs, s, T, c - a * b)
FLOAT_TYPES(ALL_FUSED)

// Square roots and reciprocals of powers of four, whose answers are exact.
#define ROOTS(s, T)                                                                                   \
  static void roots_##s(void) {                                                                       \
    T q[LANES];                                                                                       \
    for (int i = 0; i < LANES; ++i) q[i] = (T)(1L << (2 * (i % 12))) / 64;                            \
    QX(__builtin_qx_vst##s(__builtin_qx_vsqrt##s(__builtin_qx_vld##s(q)), r_##s);)            \
    for (int i = 0; i < LANES; ++i) want_##s[i] = (T)(1L << (i % 12)) / 8;                           \
    COMPARE("vsqrt" #s, r_##s, want_##s, LANES);                                                    \
    QX(__builtin_qx_vst##s(__builtin_qx_vrecip##s(__builtin_qx_vld##s(q)), r_##s);)           \
    for (int i = 0; i < LANES; ++i) want_##s[i] = 1 / q[i];                                          \
    COMPARE("vrecip" #s, r_##s, want_##s, LANES);                                                   \
    QX(__builtin_qx_vst##s(__builtin_qx_vrsqrt##s(__builtin_qx_vld##s(q)), r_##s);)           \
    for (int i = 0; i < LANES; ++i) want_##s[i] = 8 / (T)(1L << (i % 12));                           \
    COMPARE("vrsqrt" #s, r_##s, want_##s, LANES);                                                   \
    QX(__builtin_qx_vst##s(__builtin_qx_vrsqrt##s(__builtin_qx_vld##s(q), -5), r_##s);)       \
    COMPARE("vrsqrt-ex" #s, r_##s, want_##s, LANES);                                                \
  }
ROOTS(sf, float)
ROOTS(df, double)

int main(void) {
  // Has to come before the tests: the static arrays start as zeros, and the loops for the expected
  // quotients would divide by zero.
  fill();
// Goes through the same list as DEFINE_ALL, so an operation added there is both defined and
// called.
#define CALL_ALL(s, T) INTEGER_OPERATIONS(CALL, s, T)
  BINARY_TYPES(CALL_ALL)
  vcmp_si();
  // A comparison builtin may return any value of the right sign, so SIGN reduces each result to
  // -1, 0 or 1 before it is compared. At i = 5 this one expects -1, for -3815 against 78.
  vcmp_sl();
  // The result is read as int although the elements are unsigned, since SIGN could never give -1
  // for an unsigned value. At i = 5 the expected sign is 1, the opposite of the signed case.
  vcmp_ui();
  vcmp_ul();
  // The counts are i % 32, because C leaves a shift by the full width undefined. vssrl must bring
  // in zeros and vsra copies of the sign: -4000 shifted by 5 gives 134217603 in the first and
  // would give -125 in the second. The macro writes unsigned T, so it accepts only a type such as
  // int or long.
  shifts_si();
  // Here the counts run up to 63, and the left shifts keep the bits that the int version cuts off.
  shifts_sl();
  shift_and_add();
  // __builtin_clz is undefined for zero, so the expected count for a zero element is the width
  // itself. For 96037, whose highest set bit is bit 16, the int version expects 15 leading zeros
  // and the long version 47.
  counts_si();
  counts_sl();
  // The unsigned inputs hold the same bits as the signed ones of equal width, so the expected
  // counts are the same as in counts_si.
  counts_ui();
  counts_ul();
#define FLOAT_FILL(s, T) ffill_##s();
  // fill() writes only the integer arrays, so the floating ones are filled here, before the calls
  // below read them.
  FLOAT_TYPES(FLOAT_FILL)
#define FLOAT_CALL_ALL(s, T) FLOAT_OPERATIONS(CALL, s, T)
  FLOAT_TYPES(FLOAT_CALL_ALL)
#define CALL_FUSED(s, T) vmadd_##s(); vmsub_##s(); vnmadd_##s(); vnmsub_##s();
  FLOAT_TYPES(CALL_FUSED)
  vcmp_sf();
  // The inputs hold no NaN, so less, equal and greater are the only outcomes.
  vcmp_df();
  // The inputs are powers of four divided by 64, from 1/64 to 65536, so roots and reciprocals are
  // powers of two and exact even in float. At i = 5 the input is 16, its root 4, its reciprocal
  // 1/16 and its reciprocal root 0.25.
  roots_sf();
  // The last comparison in roots, with the extra argument -5, reuses the expected values of the
  // vrsqrt test just before it, so nothing may write to want_ between the two.
  roots_df();
  report();
  return 0;
}
