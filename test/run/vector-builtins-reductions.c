// The processor's vector builtins that combine lanes: sums, bit reductions, the searches for an extreme and its lane,
// and the recurrences of one lane on the one before; against the same combination done element by element.
// THROUGH: qxc
#include "Inputs/vector-builtins.h"

static int ints[LANES];
static long longs[LANES];
static unsigned long bits[LANES];
static double reals[LANES];
static float singles[LANES];
static double reals_out[LANES], reals_want[LANES];
static float singles_out[LANES], singles_want[LANES];

static void fill(void) {
  for (int i = 0; i < LANES; ++i) {
    ints[i] = (i * 7919) % 1000 - 500;
    longs[i] = (i * 104729L) % 100000 - 50000;
    bits[i] = ~(1ul << (i % 64)) ^ ((unsigned long)i << 40);
    reals[i] = ((i * 37) % 101) * 0.5 - 25;
    singles[i] = (float)((i * 53) % 97) - 48;
  }
  // Ties, so that the first and the last of them differ.
  ints[200] = ints[30] = 600;
  longs[7] = longs[250] = -60000;
  reals[100] = reals[20] = 30;
  singles[9] = singles[99] = -50;
}

// Lane 0 holds the answer; a search's lane 4 the lane where it was found.
#define LANE(s, v, n) __builtin_qx_lvs##s(v, n)

static void sums(void) {
  long got[6] = {0}, want[6] = {0};
  QX({
    got[0] = LANE(si, __builtin_qx_vsumsi(__builtin_qx_vldsi(ints)), 0);
    got[1] = LANE(sl, __builtin_qx_vsumsl(__builtin_qx_vldsl(longs)), 0);
    got[2] = (long)LANE(df, __builtin_qx_vsumdf(__builtin_qx_vlddf(reals)), 0);
    got[3] = (long)LANE(ul, __builtin_qx_vrandul(__builtin_qx_vldul(bits)), 0);
    got[4] = (long)LANE(ul, __builtin_qx_vrorul(__builtin_qx_vldul(bits)), 0);
    got[5] = (long)LANE(ul, __builtin_qx_vrxorul(__builtin_qx_vldul(bits)), 0);
  })
  unsigned long all = ~0ul, any = 0, odd = 0;
  double real_sum = 0;
  for (int i = 0; i < LANES; ++i) {
    want[0] += ints[i];
    want[1] += longs[i];
    real_sum += reals[i];
    all &= bits[i];
    any |= bits[i];
    odd ^= bits[i];
  }
  want[2] = (long)real_sum;
  want[3] = (long)all;
  want[4] = (long)any;
  want[5] = (long)odd;
  COMPARE("sums", got, want, 6);
}

// The lane where a search found its extreme is an integer in all 64 bits of lane 4, also where the elements are
// floating: a double's bits are that number. A float has only the upper half of the lane, and so its search is asked
// for the value alone.
static long long_lane(long bits) { return bits; }
static long double_lane(double bits) {
  long number;
  memcpy(&number, &bits, sizeof number);
  return number;
}
#define lane_number(x) _Generic((x), double: double_lane, float: no_lane, default: long_lane)(x)
static long no_lane(float bits) { return bits != bits ? 0 : -1; }

// The extreme value and the lane of its first or last occurrence.
#define SEARCH(name, s, T, data, better, last)                             \
  static void name##_##s(void) {                                           \
    long got[2] = {0}, want[2] = {0};                                      \
    QX({                                                                   \
      vr256##s found = __builtin_qx_##name##s(__builtin_qx_vld##s(data));  \
      got[0] = (long)LANE(s, found, 0);                                    \
      got[1] = lane_number(LANE(s, found, 4));                             \
    })                                                                     \
    int at = 0;                                                            \
    for (int i = 1; i < LANES; ++i)                                        \
      if ((data)[i] better(data)[at] || (last && (data)[i] == (data)[at])) at = i; \
    want[0] = (long)(data)[at];                                            \
    want[1] = _Generic((data)[0], float: -1, default: at);                  \
    COMPARE(#name #s, got, want, 2);                                       \
  }
SEARCH(vrmaxsf, si, int, ints, >, 0)
SEARCH(vrmaxsl, si, int, ints, >, 1)
SEARCH(vrminsf, sl, long, longs, <, 0)
SEARCH(vrminsl, sl, long, longs, <, 1)
SEARCH(vrmaxsf, df, double, reals, >, 0)
SEARCH(vrmaxsl, df, double, reals, >, 1)
SEARCH(vrminsf, sf, float, singles, <, 0)
SEARCH(vrminsl, sf, float, singles, <, 1)

// x(i) from x(i - 1), starting from the scalar; small values, so that every step is exact.
static void recurrences(void) {
  double a[LANES], b[LANES];
  for (int i = 0; i < LANES; ++i) a[i] = (i % 4) * 0.5, b[i] = i % 3 ? 1 : 0.5;
#define RECURRENCE(stem, start, step)                                             \
  QX(__builtin_qx_vstdf(__builtin_qx_##stem##df(start, __builtin_qx_vlddf(a)), reals_out);) \
  {                                                                                \
    double x = start;                                                              \
    for (int i = 0; i < LANES; ++i) reals_want[i] = x = (step);                    \
  }                                                                                \
  COMPARE(#stem "df", reals_out, reals_want, LANES);
#define RECURRENCE2(stem, start, step)                                                                          \
  QX(__builtin_qx_vstdf(__builtin_qx_##stem##df(start, __builtin_qx_vlddf(a), __builtin_qx_vlddf(b)), reals_out);) \
  {                                                                                                              \
    double x = start;                                                                                            \
    for (int i = 0; i < LANES; ++i) reals_want[i] = x = (step);                                                  \
  }                                                                                                              \
  COMPARE(#stem "df", reals_out, reals_want, LANES);
  RECURRENCE(vfia, 3.0, x + a[i])
  RECURRENCE(vfis, 1000.0, x - a[i])
  RECURRENCE2(vfiam, 1.0, (x + a[i]) * b[i])
  RECURRENCE2(vfism, 100.0, (x - a[i]) * b[i])
  RECURRENCE2(vfima, 2.0, x * a[i] + b[i])
  RECURRENCE2(vfims, 2.0, x * a[i] - b[i])
  // Factors near 1, which stay exact for a while and round alike after.
  for (int i = 0; i < LANES; ++i) a[i] = i % 2 ? 1.5 : 0.75;
  RECURRENCE(vfim, 1.0, x * a[i])
  for (int i = 0; i < LANES; ++i) singles[i] = (float)(i % 5);
  QX(__builtin_qx_vstsf(__builtin_qx_vfiasf(-100.0f, __builtin_qx_vldsf(singles)), singles_out);)
  float y = -100;
  for (int i = 0; i < LANES; ++i) singles_want[i] = y += singles[i];
  COMPARE("vfiasf", singles_out, singles_want, LANES);
}

int main(void) {
  fill();
  sums();
  vrmaxsf_si();
  vrmaxsl_si();
  vrminsf_sl();
  vrminsl_sl();
  vrmaxsf_df();
  vrmaxsl_df();
  vrminsf_sf();
  vrminsl_sf();
  recurrences();
  report();
  return 0;
}
