// The processor's vector builtins of masks: comparisons into a mask, the operations on masks and their counts, merges,
// compression and expansion, and arithmetic under a mask; against the same lanes chosen element by element.
// THROUGH: qxc
#include "Inputs/vector-builtins.h"

// Runs mask builtins on fixed lanes and compares what they store with results worked out in plain
// C. A mask is held as four words of 64 bits, lane i being bit i % 64 of word i / 64, and both
// sides use that layout. Comparisons fill words while set_want fills want_words through a
// predicate; merges, compression, expansion and masked addition go through out and want. These
// arrays are shared, so each check sets its expected values anew before comparing.
static long values[LANES], other[LANES], out[LANES], want[LANES];
static double reals[LANES], reals_out[LANES], reals_want[LANES];
static unsigned long words[4], want_words[4];

// Lane 70 is bit 6 of word 1; the shift binds tighter than the final & 1.
static int bit(const unsigned long* mask, int lane) { return mask[lane / 64] >> lane % 64 & 1; }

static void fill(void) {
  for (int i = 0; i < LANES; ++i) {
    // Gives -11 to 11, with every value in each run of 23 lanes: -11, -4, 3, 10, -6 and so on,
    // zero first at lane 18.
    values[i] = (i * 7919) % 23 - 11;
    other[i] = 1000 + i;
    // Every fifth lane is a NaN; the others run from -4.5 to 3.5 and are never zero, so zero is
    // met only among the longs.
    reals[i] = i % 5 == 0 ? 0.0 / 0.0 : (i % 9) - 4.5;
  }
}

// The comparison codes count down from -11.
enum {
  EQ = -11, NE = -12, GT = -13, GE = -14, LT = -15, LE = -16, EQNAN = -17,
  NENAN = -18, GTNAN = -19, GENAN = -20, LTNAN = -21, LENAN = -22, CNAN = -23, CNUM = -24
};

// C's ordered comparisons are false for a NaN but != is true, so NE must rule it out itself. CNUM
// falls to the default.
static int holds(int code, double x) {
  const int nan = x != x;
  switch (code) {
    case EQ: return x == 0;
    case NE: return !nan && x != 0;
    case GT: return x > 0;
    case GE: return x >= 0;
    case LT: return x < 0;
    case LE: return x <= 0;
    case EQNAN: return nan || x == 0;
    case NENAN: return nan || x != 0;
    case GTNAN: return nan || x > 0;
    case GENAN: return nan || x >= 0;
    case LTNAN: return nan || x < 0;
    case LENAN: return nan || x <= 0;
    case CNAN: return nan;
    default: return !nan;
  }
}

// Clears the words first, because lanes are only ever or-ed in.
static void set_want(int (*lane)(int)) {
  memset(want_words, 0, sizeof want_words);
  for (int i = 0; i < LANES; ++i)
    if (lane(i)) want_words[i / 64] |= 1ul << i % 64;
}

// The predicates take just a lane, so the code reaches them through this variable; set it before
// calling set_want.
static int code_now;
static int real_holds(int i) { return holds(code_now, reals[i]); }
static int long_holds(int i) { return holds(code_now, (double)values[i]); }

#define CODES(X) X(EQ) X(NE) X(GT) X(GE) X(LT) X(LE) X(EQNAN) X(NENAN) X(GTNAN) X(GENAN) X(LTNAN) X(LENAN) X(CNAN) X(CNUM)

// The code is a constant of each call.
static void comparisons(void) {
#define REAL_CODE(code)                                                                    \
  QX(__builtin_qx_mask_store(words, __builtin_qx_vmcmpdf(__builtin_qx_vlddf(reals), code));) \
  code_now = code;                                                                         \
  set_want(real_holds);                                                                    \
  COMPARE("vmcmpdf " #code, words, want_words, 4);
  // The reals take all fourteen codes because they include NaNs; the longs below take the six
  // plain ones, an integer never being a NaN.
  CODES(REAL_CODE)
#define LONG_CODE(code)                                                                    \
  QX(__builtin_qx_mask_store(words, __builtin_qx_vmcmpsl(__builtin_qx_vldsl(values), code));) \
  code_now = code;                                                                         \
  set_want(long_holds);                                                                    \
  COMPARE("vmcmpsl " #code, words, want_words, 4);
  LONG_CODE(EQ) LONG_CODE(NE) LONG_CODE(GT) LONG_CODE(GE) LONG_CODE(LT) LONG_CODE(LE)
}

static unsigned long a_words[4] = {0xff00ff00ff00ff00ul, 0x0123456789abcdeful, 0, ~0ul};
static unsigned long b_words[4] = {0x0f0f0f0f0f0f0f0ful, ~0ul, 0x8000000000000001ul, 0};

static void mask_operations(void) {
// The expression is worked out word by word with a and b as the local names, so it must be purely
// bitwise.
#define MASK_BINARY(stem, expr)                                                                                 \
  QX(__builtin_qx_mask_store(words, __builtin_qx_##stem(__builtin_qx_mask_load(a_words), __builtin_qx_mask_load(b_words)));) \
  for (int w = 0; w < 4; ++w) {                                                                                \
    unsigned long a = a_words[w], b = b_words[w];                                                              \
    want_words[w] = (expr);                                                                                    \
  }                                                                                                            \
  COMPARE(#stem, words, want_words, 4);
  // Only mask_nnd depends on operand order, since it complements the first: word 0 gives
  // 0x000f000f000f000f.
  MASK_BINARY(mask_and, a & b)
  MASK_BINARY(mask_or, a | b)
  MASK_BINARY(mask_xor, a ^ b)
  MASK_BINARY(mask_eqv, ~(a ^ b))
  MASK_BINARY(mask_nnd, ~a & b)
  QX(__builtin_qx_mask_store(words, __builtin_qx_mask_neg(__builtin_qx_mask_load(a_words)));)
  for (int w = 0; w < 4; ++w) want_words[w] = ~a_words[w];
  COMPARE("mask_neg", words, want_words, 4);

  // Counts look at the lanes below the length.
  long counts[3] = {0}, want_counts[3] = {0, 0, 0};
  // Visits a_words, then b_words, then stops at the null pointer.
  for (const unsigned long* mask = a_words; mask; mask = mask == a_words ? b_words : 0) {
    QX({
      vm256 m = __builtin_qx_mask_load(mask);
      counts[0] = __builtin_qx_mask_pcnt(m);
      counts[1] = __builtin_qx_mask_ldz(m);
      counts[2] = __builtin_qx_mask_toz(m);
    })
    int first = LANES, past_last = 0;
    want_counts[0] = 0;
    for (int i = 0; i < LANES; ++i)
      if (bit(mask, i)) {
        want_counts[0]++;
        if (first == LANES) first = i;
        past_last = i + 1;
      }
    // The second count is the number of clear lanes before the first set one, the third the number
    // of lanes up to and including the last set one. For b_words these are 0 and 192, its last set
    // lane being 191, and the first count is 98.
    want_counts[1] = first;
    want_counts[2] = past_last;
    COMPARE("mask counts", counts, want_counts, 3);
  }
}

// Merges take every lane; compression and expansion the lanes of the current mask.
static void choosing(void) {
  QX({
    vm256 positive = __builtin_qx_vmcmpsl(__builtin_qx_vldsl(values), GT);
    __builtin_qx_vstsl(__builtin_qx_vmrgsl(positive, __builtin_qx_vldsl(values), __builtin_qx_vldsl(other)), out);
    __builtin_qx_vstdf(__builtin_qx_vsmrgdf(positive, -1.5, __builtin_qx_vlddf(reals)), reals_out);
  })
  for (int i = 0; i < LANES; ++i) {
    want[i] = values[i] > 0 ? values[i] : other[i];
    reals_want[i] = values[i] > 0 ? -1.5 : reals[i];
  }
  COMPARE("vmrgsl", out, want, LANES);
  COMPARE("vsmrgdf", reals_out, reals_want, LANES);

  // An assignment under the mask keeps the other lanes of the variable.
  int kept = 0;
  // Counts the negative lanes, 123 here; it is both the length of the store below and the bound of
  // the expected values.
  for (int i = 0; i < LANES; ++i) kept += values[i] < 0;
  // The store stops at kept, so the lanes past it must already be zero to match want.
  memset(out, 0, sizeof out);
#if ON_QX
  {
    vm256 negative = __builtin_qx_vmcmpsl(__builtin_qx_vldsl(values), LT);
    // Gives packed a known value in the lanes that the masked assignment leaves alone.
    vr256sl packed = __builtin_qx_vldsl(other);
#pragma _ORX vector_mask(negative)
    { packed = __builtin_qx_vcompresssl(__builtin_qx_vldsl(values)); }
#pragma _ORX vector_length(kept)
    { __builtin_qx_vstsl(packed, out); }
  }
#endif
  long negatives[LANES];
  for (int i = 0, j = 0; i < LANES; ++i)
    if (values[i] < 0) negatives[j++] = values[i];
  memset(want, 0, sizeof want);
  // The negatives are packed to the front, yet the mask still decides which lanes of packed
  // receive them. They begin -11, -4, -6, -8, -1: lane 2 is not negative and keeps 1002, so -6 is
  // lost, while lane 4 gets -1.
  for (int i = 0; i < kept; ++i) want[i] = values[i] < 0 ? negatives[i] : other[i];
  COMPARE("vcompresssl", out, want, LANES);

  memcpy(out, other, sizeof out);
#if ON_QX
  {
    // This mask holds the lanes whose value is zero or more, whatever their parity.
    vm256 even = __builtin_qx_vmcmpsl(__builtin_qx_vldsl(values), GE);
#pragma _ORX vector_mask(even)
    { __builtin_qx_vstsl(__builtin_qx_vexpandsl(__builtin_qx_vldsl(other)), out); }
  }
#endif
  memcpy(want, other, sizeof want);
  // Expansion hands out the source's leading elements in order: lanes 2, 3 and 5 are the first
  // chosen and get 1000, 1001 and 1002.
  for (int i = 0, j = 0; i < LANES; ++i)
    if (values[i] >= 0) want[i] = other[j++];
  COMPARE("vexpandsl", out, want, LANES);
}

// The current mask governs the lanes that an operation writes and a store stores.
static void under_a_mask(void) {
  memcpy(out, other, sizeof out);
#if ON_QX
  {
    // The lowest bit marks odd numbers below zero too, as -11 & 1 is 1.
    vm256 odd = __builtin_qx_vmcmpsl(__builtin_qx_vandsl(__builtin_qx_vldsl(values), __builtin_qx_vbrdsl(1)), NE);
#pragma _ORX vector_mask(odd)
    {
      // Outside the mask sum has no earlier value to keep, so the store has to stay under the same
      // mask.
      vr256sl sum = __builtin_qx_vaddsl(__builtin_qx_vldsl(values), __builtin_qx_vldsl(other));
      __builtin_qx_vstsl(sum, out);
    }
  }
#endif
  // Lane 0 holds -11 and becomes 989; lane 1 holds -4 and keeps 1001.
  for (int i = 0; i < LANES; ++i) want[i] = values[i] & 1 ? values[i] + other[i] : other[i];
  COMPARE("masked vaddsl", out, want, LANES);
}

int main(void) {
  // Must run first, as the checks read its arrays; they prepare their own outputs, so their order
  // is free.
  fill();
  comparisons();
  mask_operations();
  choosing();
  under_a_mask();
  report();
  return 0;
}
