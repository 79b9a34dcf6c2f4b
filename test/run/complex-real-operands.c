// A real operand of a complex sum, difference, product or quotient stays real: (a + bi)x is ax + bxi, with no NaN from
// an infinite part times zero, and a + bi + x keeps a negative zero b, as does a + bi + 1 in an increment. A real
// dividend is divided as x + 0i.
#include <stdio.h>

// Prints what each operator gives for a complex and a real operand over a grid of special values.
// FAMILY generates, for one pair of types, a function for each operation and a driver that shows
// the results on one line. main builds z from every pair of entries in parts and hands it with a
// real x to the four drivers; only the first line of such a group carries the indices.
#define APART __attribute__((noinline))

// Volatile, so the values are loaded at run time and the arithmetic cannot be folded from them.
volatile double parts[] = {1.5, -0.0, 0.0, __builtin_inf(), -2.0, __builtin_nan("")};
#define PARTS 6

static _Complex double make(double real, double imaginary) {
  _Complex double z;
  __real__ z = real;
  __imag__ z = imaginary;
  return z;
}

// Only a NaN differs from itself. It is printed as a bare word because printf may add a sign to
// it, while %g keeps the sign of a negative zero.
static void show(_Complex double z) {
  double p[2] = {__real__ z, __imag__ z};
  for (int i = 0; i < 2; i++) printf(p[i] != p[i] ? " nan" : " %g", p[i]);
}

// For z = 1.5 - 2i and x = 1.5, compound gives 0.75 - 3i, stepped 2.5 - 2i, and into_real keeps
// just the real part of the product, 2.25.
#define FAMILY(name, type, real)                                                     \
  APART static _Complex type name##_sum(_Complex type z, real x) { return z + x; }   \
  APART static _Complex type name##_rsum(_Complex type z, real x) { return x + z; }  \
  APART static _Complex type name##_diff(_Complex type z, real x) { return z - x; }  \
  APART static _Complex type name##_rdiff(_Complex type z, real x) { return x - z; } \
  APART static _Complex type name##_prod(_Complex type z, real x) { return z * x; }  \
  APART static _Complex type name##_rprod(_Complex type z, real x) { return x * z; } \
  APART static _Complex type name##_quot(_Complex type z, real x) { return z / x; }  \
  APART static _Complex type name##_rquot(_Complex type z, real x) { return x / z; } \
  APART static _Complex type name##_compound(_Complex type z, real x) {              \
    z *= x;                                                                          \
    z -= x;                                                                          \
    return z;                                                                        \
  }                                                                                  \
  APART static _Complex type name##_stepped(_Complex type z) {                       \
    z++;                                                                             \
    --z;                                                                             \
    return ++z;                                                                      \
  }                                                                                  \
  APART static real name##_into_real(_Complex type z, real x) {                      \
    x *= z;                                                                          \
    return x;                                                                        \
  }                                                                                  \
  static void name(_Complex type z, real x) {                                        \
    printf(#name);                                                                   \
    show(name##_sum(z, x)), show(name##_rsum(z, x)), show(name##_diff(z, x));        \
    show(name##_rdiff(z, x)), show(name##_prod(z, x)), show(name##_rprod(z, x));     \
    show(name##_quot(z, x)), show(name##_rquot(z, x)), show(name##_compound(z, x));  \
    show(name##_stepped(z));                                                         \
    /* An integer could not hold an infinite or NaN real part. */                    \
    if ((real)0.5 != 0) show(name##_into_real(z, x));                                \
    printf("\n");                                                                    \
  }

// The second argument is the type of the complex parts, the third that of the real operand.
FAMILY(doubles, double, double)
FAMILY(floats, float, float)
FAMILY(float_by_double, float, double)
FAMILY(by_int, double, int)

int main(void) {
  for (int i = 0; i < PARTS; i++)
    for (int j = 0; j < PARTS; j++) {
      const _Complex double z = make(parts[i], parts[j]);
      // Stops before the last entry, so x is not a NaN, though either part of z can be.
      for (int k = 0; k < PARTS - 1; k++) {
        const double x = parts[k];
        printf("%d %d %d ", i, j, k);
        doubles(z, x), floats(z, x), float_by_double(z, x);
        // Entry 3 is the infinity, which has no int value; converting it would be undefined.
        if (k != 3) by_int(z, (int)x);
      }
    }
  return 0;
}
