// The processor's vector builtins that convert elements, with each rounding of a conversion to an integer, and those
// that rearrange halves and bits of lanes: shuffles and double shifts; against the same done element by element.
// THROUGH: qxc
#include <math.h>

#include "Inputs/vector-builtins.h"

static double reals[LANES];
static float singles[LANES];
static int ints[LANES], ints_out[LANES], ints_want[LANES];
static long longs[LANES], longs_out[LANES], longs_want[LANES];
static unsigned units[LANES], units_out[LANES], units_want[LANES];
static double reals_out[LANES], reals_want[LANES];
static float singles_out[LANES], singles_want[LANES];

static void fill(void) {
  for (int i = 0; i < LANES; ++i) {
    // Halves and quarters on both sides of zero, so that the roundings differ.
    reals[i] = (i - 128) * 0.25 + (i % 3 ? 0 : 0.5);
    singles[i] = (float)reals[i];
    ints[i] = (i - 100) * 12345;
    longs[i] = (i - 100) * 123456789012L;
    units[i] = i * 16777259u;
  }
}

// The rounding codes: -36 to nearest with ties away, -35 to nearest even, -34 down, -33 up, -32 toward zero;
// without one, to nearest even.
static double round_as(int code, double x) {
  switch (code) {
    case -36: return round(x);
    case -34: return floor(x);
    case -33: return ceil(x);
    case -32: return trunc(x);
    default: return nearbyint(x);
  }
}

#define TO_INTEGER(to, from, T, source, out, want, code)                                             \
  QX(__builtin_qx_vst##to(__builtin_qx_vcvt##to##from(__builtin_qx_vld##from(source), code), out);)    \
  for (int i = 0; i < LANES; ++i) want[i] = (T)round_as(code, source[i]);                            \
  COMPARE("vcvt" #to #from " " #code, out, want, LANES);

#define ROUNDINGS(to, from, T, source, out, want)                                                    \
  TO_INTEGER(to, from, T, source, out, want, -36) TO_INTEGER(to, from, T, source, out, want, -35)    \
  TO_INTEGER(to, from, T, source, out, want, -34) TO_INTEGER(to, from, T, source, out, want, -33)    \
  TO_INTEGER(to, from, T, source, out, want, -32)

static void to_integers(void) {
  ROUNDINGS(si, sf, int, singles, ints_out, ints_want)
  ROUNDINGS(si, df, int, reals, ints_out, ints_want)
  ROUNDINGS(sl, df, long, reals, longs_out, longs_want)
  ROUNDINGS(sl, sf, long, singles, longs_out, longs_want)
  // Without a rounding: to nearest even.
  QX(__builtin_qx_vstsi(__builtin_qx_vcvtsidf(__builtin_qx_vlddf(reals)), ints_out);)
  for (int i = 0; i < LANES; ++i) ints_want[i] = (int)nearbyint(reals[i]);
  COMPARE("vcvtsidf", ints_out, ints_want, LANES);
  // Unsigned, of values that fit.
  for (int i = 0; i < LANES; ++i) reals_want[i] = fabs(reals[i]) * 1000;
  QX(__builtin_qx_vstui(__builtin_qx_vcvtuidf(__builtin_qx_vlddf(reals_want), -32), units_out);)
  for (int i = 0; i < LANES; ++i) units_want[i] = (unsigned)reals_want[i];
  COMPARE("vcvtuidf", units_out, units_want, LANES);
  QX(__builtin_qx_vstui(__builtin_qx_vcvtuisf(__builtin_qx_vldsf(singles), -33), units_out);)
  for (int i = 0; i < LANES; ++i) units_want[i] = singles[i] < 0 ? 0 : (unsigned)ceil(singles[i]);
  for (int i = 0; i < LANES; ++i)
    if (singles[i] < 0) units_out[i] = 0;  // out of the range of the result
  COMPARE("vcvtuisf", units_out, units_want, LANES);
}

static void to_floating(void) {
  QX(__builtin_qx_vstsf(__builtin_qx_vcvtsfsi(__builtin_qx_vldsi(ints)), singles_out);)
  for (int i = 0; i < LANES; ++i) singles_want[i] = (float)ints[i];
  COMPARE("vcvtsfsi", singles_out, singles_want, LANES);
  QX(__builtin_qx_vstdf(__builtin_qx_vcvtdfsi(__builtin_qx_vldsi(ints)), reals_out);)
  for (int i = 0; i < LANES; ++i) reals_want[i] = ints[i];
  COMPARE("vcvtdfsi", reals_out, reals_want, LANES);
  QX(__builtin_qx_vstdf(__builtin_qx_vcvtdfsl(__builtin_qx_vldsl(longs)), reals_out);)
  for (int i = 0; i < LANES; ++i) reals_want[i] = (double)longs[i];
  COMPARE("vcvtdfsl", reals_out, reals_want, LANES);
  QX(__builtin_qx_vstdf(__builtin_qx_vcvtdfsf(__builtin_qx_vldsf(singles)), reals_out);)
  for (int i = 0; i < LANES; ++i) reals_want[i] = singles[i];
  COMPARE("vcvtdfsf", reals_out, reals_want, LANES);
  for (int i = 0; i < LANES; ++i) reals_want[i] = reals[i] / 3;
  QX(__builtin_qx_vstsf(__builtin_qx_vcvtsfdf(__builtin_qx_vlddf(reals_want)), singles_out);)
  for (int i = 0; i < LANES; ++i) singles_want[i] = (float)reals_want[i];
  COMPARE("vcvtsfdf", singles_out, singles_want, LANES);
}

// The halves of two lanes, numbered 0 the first's upper, 1 its lower, 2 the second's upper, 3 its lower: the
// selector's k / 4 gives the upper half of the result, k mod 4 the lower.
static unsigned long half_of(unsigned long a, unsigned long b, int n) {
  const unsigned long whole = n < 2 ? a : b;
  return n % 2 ? whole & 0xffffffff : whole >> 32;
}

static void rearranging(void) {
  unsigned long a[LANES], b[LANES], out[LANES], want[LANES];
  for (int i = 0; i < LANES; ++i) a[i] = 0x0101010100000000ul * i + 0x1111, b[i] = ~a[i] * 3;
#define SHUFFLE(k)                                                                                          \
  QX(__builtin_qx_vstul(__builtin_qx_vshful(k, __builtin_qx_vldul(a), __builtin_qx_vldul(b)), out);)         \
  for (int i = 0; i < LANES; ++i) want[i] = half_of(a[i], b[i], k / 4) << 32 | half_of(a[i], b[i], k % 4);  \
  COMPARE("vshful " #k, out, want, LANES);
  SHUFFLE(0) SHUFFLE(2) SHUFFLE(7) SHUFFLE(9) SHUFFLE(13)
  // a << n with b's bits coming in, and a >> n with b's bits coming in above, on the 64 bits of a lane, where an int
  // lies extended by its sign.
  int x[LANES], y[LANES];
  for (int i = 0; i < LANES; ++i) x[i] = (int)(a[i] >> 16), y[i] = (int)b[i];
#define DOUBLE_SHIFT(n)                                                                                        \
  QX(__builtin_qx_vstsi(__builtin_qx_vsldsi(__builtin_qx_vldsi(x), __builtin_qx_vldsi(y), n), ints_out);)      \
  for (int i = 0; i < LANES; ++i) {                                                                            \
    const unsigned long high = (unsigned long)(long)x[i], low = (unsigned long)(long)y[i];                     \
    ints_want[i] = (int)(n ? high << n | low >> (64 - n) : high);                                              \
  }                                                                                                            \
  COMPARE("vsldsi " #n, ints_out, ints_want, LANES);                                                          \
  QX(__builtin_qx_vstsi(__builtin_qx_vsrdsi(__builtin_qx_vldsi(x), __builtin_qx_vldsi(y), n), ints_out);)      \
  for (int i = 0; i < LANES; ++i) {                                                                            \
    const unsigned long high = (unsigned long)(long)y[i], low = (unsigned long)(long)x[i];                     \
    ints_want[i] = (int)(n ? low >> n | high << (64 - n) : low);                                               \
  }                                                                                                            \
  COMPARE("vsrdsi " #n, ints_out, ints_want, LANES);
  DOUBLE_SHIFT(0) DOUBLE_SHIFT(5) DOUBLE_SHIFT(32) DOUBLE_SHIFT(63)
}

int main(void) {
  fill();
  to_integers();
  to_floating();
  rearranging();
  report();
  return 0;
}
