// The processor's vector builtins that move data: loads and stores with their strides and access options, in two
// dimensions, gathers and scatters, prefetches, single lanes, broadcasts, lane moves, copies, the vector length and
// masks in memory; against the same moves element by element.
// THROUGH: qxc
#include "Inputs/vector-builtins.h"

static long wide[4 * LANES], wide_out[4 * LANES], wide_want[4 * LANES];
static int narrow[4 * LANES], narrow_out[4 * LANES], narrow_want[4 * LANES];
static double reals[4 * LANES], reals_out[4 * LANES], reals_want[4 * LANES];
static float singles[LANES], singles_out[LANES];

static void fill(void) {
  for (int i = 0; i < 4 * LANES; ++i) {
    wide[i] = i * 1000003L - 77777;
    narrow[i] = (i % 3 ? 1 : -1) * i * 7;
    reals[i] = i * 0.25 - 3;
  }
  for (int i = 0; i < LANES; ++i) singles[i] = (float)i / 8;
}

static void clear(void) {
  memset(wide_out, 0, sizeof wide_out);
  memset(narrow_out, 0, sizeof narrow_out);
  memset(reals_out, 0, sizeof reals_out);
  memset(wide_want, 0, sizeof wide_want);
  memset(narrow_want, 0, sizeof narrow_want);
  memset(reals_want, 0, sizeof reals_want);
}

// Strides in bytes, given as a long among the options; -2 uncached, -3 overtaking, -4 not.
static void strided(void) {
  clear();
  QX(__builtin_qx_vstsl(__builtin_qx_vldsl(wide, 24L), wide_out, -2);)
  for (int i = 0; i < LANES; ++i) wide_want[i] = wide[3 * i];
  COMPARE("vldsl/24", wide_out, wide_want, 4 * LANES);
  clear();
  QX(__builtin_qx_vstsi(__builtin_qx_vldsi(narrow, -2, 8L), narrow_out, 12L, -3);)
  for (int i = 0; i < LANES; ++i) narrow_want[3 * i] = narrow[2 * i];
  COMPARE("vstsi/12", narrow_out, narrow_want, 4 * LANES);
  clear();
  // Backwards, from the last element.
  QX(__builtin_qx_vstdf(__builtin_qx_vlddf(reals + LANES - 1, -8L), reals_out, -4, -3);)
  for (int i = 0; i < LANES; ++i) reals_want[i] = reals[LANES - 1 - i];
  COMPARE("vlddf/-8", reals_out, reals_want, 4 * LANES);
  QX(__builtin_qx_vstsf(__builtin_qx_vldsf(singles), singles_out);)
  COMPARE("vldsf", singles_out, singles, LANES);
}

// Lane i at (i / 16) times the upper half of the stride and (i mod 16) times the lower half.
static void two_dimensional(void) {
  clear();
  const long rows_of_20 = (20L * 8) << 32 | 8;
  QX(__builtin_qx_vst2dsl(__builtin_qx_vld2dsl(wide, rows_of_20), wide_out, (16L * 8) << 32 | 16);)
  for (int i = 0; i < LANES; ++i) wide_want[(i / 16) * 16 + (i % 16) * 2] = wide[(i / 16) * 20 + i % 16];
  COMPARE("vld2dsl", wide_out, wide_want, 4 * LANES);
  clear();
  QX(__builtin_qx_vst2dsi(__builtin_qx_vld2dsi(narrow, (17L * 4) << 32 | 4), narrow_out, (16L * 4) << 32 | 4);)
  for (int i = 0; i < LANES; ++i) narrow_want[i] = narrow[(i / 16) * 17 + i % 16];
  COMPARE("vld2dsi", narrow_out, narrow_want, 4 * LANES);
}

// The addresses of a permutation, gathered from and scattered to.
static void gathered(void) {
  void* from[LANES];
  void* to[LANES];
  for (int i = 0; i < LANES; ++i) from[i] = &wide[(i * 37) % (4 * LANES)], to[i] = &wide_out[(i * 11 + 5) % LANES];
  clear();
  QX({
    vr256p sources = __builtin_qx_vldp(from);
    __builtin_qx_vscsl(__builtin_qx_vgtsl(sources), __builtin_qx_vldp(to), -3);
  })
  for (int i = 0; i < LANES; ++i) wide_want[(i * 11 + 5) % LANES] = wide[(i * 37) % (4 * LANES)];
  COMPARE("vgtsl/vscsl", wide_out, wide_want, 4 * LANES);
  for (int i = 0; i < LANES; ++i) from[i] = &narrow[LANES - 1 - i];
  clear();
  QX(__builtin_qx_vstsi(__builtin_qx_vgtsi(__builtin_qx_vldp(from), -2), narrow_out);)
  for (int i = 0; i < LANES; ++i) narrow_want[i] = narrow[LANES - 1 - i];
  COMPARE("vgtsi", narrow_out, narrow_want, 4 * LANES);
  // The last store to an address wins.
  for (int i = 0; i < LANES; ++i) to[i] = &reals_out[i / 4];
  clear();
  QX(__builtin_qx_vscdf(__builtin_qx_vlddf(reals), __builtin_qx_vldp(to));)
  for (int i = 0; i < LANES; ++i) reals_want[i / 4] = reals[i];
  COMPARE("vscdf", reals_out, reals_want, 4 * LANES);
}

// Single lanes, broadcasts, lane moves and copies.
static void lanes(void) {
  clear();
  QX({
    vr256sl v = __builtin_qx_vldsl(wide);
    v = __builtin_qx_lsvsl(v, 7, -5);
    v = __builtin_qx_lsvsl(v, 255, __builtin_qx_lvssl(v, 0) + __builtin_qx_lvssl(v, 7));
    __builtin_qx_vstsl(v, wide_out);
    __builtin_qx_vstsl(__builtin_qx_vmvsl(__builtin_qx_vldsl(wide), 3), wide_out + LANES);
    __builtin_qx_vstsl(__builtin_qx_vbrdsl(-123456789012L), wide_out + 2 * LANES);
    __builtin_qx_vstsl(__builtin_qx_vassignsl(v), wide_out + 3 * LANES);
  })
  for (int i = 0; i < LANES; ++i) {
    wide_want[i] = i == 7 ? -5 : i == 255 ? wide[0] - 5 : wide[i];
    wide_want[LANES + i] = wide[(i + 3) % LANES];
    wide_want[2 * LANES + i] = -123456789012L;
    wide_want[3 * LANES + i] = wide_want[i];
  }
  COMPARE("lanes-sl", wide_out, wide_want, 4 * LANES);
  clear();
  QX({
    vr256df d = __builtin_qx_lsvdf(__builtin_qx_vbrddf(2.5), 100, __builtin_qx_lvsdf(__builtin_qx_vlddf(reals), 9));
    __builtin_qx_vstdf(d, reals_out);
    __builtin_qx_vstsi(__builtin_qx_vmvsi(__builtin_qx_vldsi(narrow), 250), narrow_out);
    __builtin_qx_vpfchsi(narrow, 8L);
    __builtin_qx_vpfchdf(reals);
  })
  for (int i = 0; i < LANES; ++i) {
    reals_want[i] = i == 100 ? reals[9] : 2.5;
    narrow_want[i] = narrow[(i + 250) % LANES];
  }
  COMPARE("lanes-df", reals_out, reals_want, 4 * LANES);
  COMPARE("vmvsi", narrow_out, narrow_want, 4 * LANES);
}

// The length set for the builtins that follow, and read back.
static void length(void) {
  clear();
  int got = 0;
  QX({
    __builtin_qx_set_vlength(100);
    got = __builtin_qx_get_vlength();
    __builtin_qx_set_vlength(256);
  })
  printf("length %d\n", ON_QX ? got : 100);
  clear();
#pragma _ORX vector_length(37)
  {
    QX(__builtin_qx_vstsl(__builtin_qx_vldsl(wide), wide_out);)
    // A copy of lanes under a constant length.
    QX(__builtin_qx_vstsl(__builtin_qx_vassignsl(__builtin_qx_vldsl(wide + LANES)), wide_out + LANES);)
  }
  for (int i = 0; i < 37; ++i) wide_want[i] = wide[i], wide_want[LANES + i] = wide[LANES + i];
  COMPARE("vector_length", wide_out, wide_want, 4 * LANES);
}

// A mask's four words in memory, the first address first.
static void masks(void) {
  unsigned long words[4] = {0x8000000000000001ul, 0, ~0ul, 0x123456789abcdef0ul}, back[4] = {0};
  QX(__builtin_qx_mask_store(back, __builtin_qx_mask_load(words));)
  COMPARE("mask words", back, words, 4);
}

int main(void) {
  fill();
  strided();
  two_dimensional();
  gathered();
  lanes();
  length();
  masks();
  report();
  return 0;
}
