// The processor's packed vector builtins, on the half of each lane that the C types hold: the lower half of an int,
// the upper half of a float. Each operation in its form for that half and in its form for both, which must give
// the same in that half; against the same operation element by element.
// THROUGH: qxc
#include "Inputs/vector-builtins.h"

// Checks packed builtins by computing each expected array in C, running the builtin on the same
// inputs and comparing the stored half. Macros generate one function per operation and element
// type; the integer ones come from a single list that is expanded once to define them and once to
// call them. Ints are mostly loaded and stored through the lower halves and floats through the
// upper, so a form for one half and a form for both can share one expected array. The x, y and z
// inputs are set once by fill and then only read, while the r arrays are overwritten by one check
// after another.
static int x_si[LANES], y_si[LANES], r_si[LANES], want_si[LANES];
static unsigned x_ui[LANES], y_ui[LANES], r_ui[LANES], want_ui[LANES];
static float x_sf[LANES], y_sf[LANES], z_sf[LANES], r_sf[LANES], want_sf[LANES];

static void fill(void) {
  for (int i = 0; i < LANES; ++i) {
    // Values lie between -1000 and 1000, with 2^30 added in every seventh lane so that high bits
    // take part too. Lane 0 is 1073740824, and adding or subtracting any y_si still fits an int.
    x_si[i] = (i * 7919) % 2001 - 1000 + (i % 7 == 0 ? 1 << 30 : 0);
    // Cycles through negative, zero and positive: -17, 0, 51 in the first three lanes, and never
    // beyond 4352 in size.
    y_si[i] = (i % 3 - 1) * (i + 1) * 17;
    // Unsigned multiplication wraps modulo 2^32, which spreads the values over the whole range.
    x_ui[i] = (unsigned)x_si[i] * 2654435761u;
    // Flipping the top bit puts values on both sides of 2^31: -17 becomes 0x7fffffef and 0 becomes
    // 0x80000000. A signed comparison would order these two the other way round, so the unsigned
    // forms are told apart from the signed ones.
    y_ui[i] = (unsigned)y_si[i] ^ 0x80000000u;
    // Multiples of a half from -10 to 10, zero among them.
    x_sf[i] = (float)((i % 41) - 20) * 0.5f;
    // Powers of two from 1 to 64, negative in even lanes. None is zero, so y can be a divisor, and
    // quotients and reciprocals by it are exact.
    y_sf[i] = (float)(1 << (i % 7)) * (i % 2 ? 1 : -1);
    // Quarters from 0 to 2.5. With these x and y, x * y + z is exact in a float, so a fused
    // operation with one rounding and the C expression with two must agree.
    z_sf[i] = (float)(i % 11) * 0.25f;
  }
}

// An int: its load and store of the lower halves; both halves in between, or the lower alone.
#define INT_BINARY(stem, s, T, expr)                                                                           \
  static void stem##_##s(void) {                                                                               \
    T want[LANES];                                                                                             \
    for (int i = 0; i < LANES; ++i) {                                                                          \
      T a = x_##s[i], b = y_##s[i];                                                                            \
      want[i] = (T)(expr);                                                                                     \
    }                                                                                                          \
    QX(__builtin_qx_pvstlo##s(__builtin_qx_##stem##lo##s(__builtin_qx_pvldlo##s(x_##s), __builtin_qx_pvldlo##s(y_##s)), r_##s);) \
    COMPARE(#stem "lo" #s, r_##s, want, LANES);                                                                \
    QX(__builtin_qx_pvstlo##s(__builtin_qx_##stem##s(__builtin_qx_pvldlo##s(x_##s), __builtin_qx_pvldlo##s(y_##s)), r_##s);) \
    COMPARE(#stem #s, r_##s, want, LANES);                                                                     \
  }
// The first operand is element 5 of x, passed as a scalar and used for every lane; for int it is
// 576. The order matters for subtraction, which takes the element from the scalar: lane 0 gives
// 576 - (-17) = 593. Only the form for the lower half is checked here.
#define INT_SCALAR(stem, s, T, expr)                                                                           \
  static void stem##_##s(void) {                                                                               \
    T want[LANES];                                                                                             \
    for (int i = 0; i < LANES; ++i) {                                                                          \
      T a = x_##s[5], b = y_##s[i];                                                                            \
      want[i] = (T)(expr);                                                                                     \
    }                                                                                                          \
    QX(__builtin_qx_pvstlo##s(__builtin_qx_##stem##lo##s(x_##s[5], __builtin_qx_pvldlo##s(y_##s)), r_##s);)    \
    COMPARE(#stem "lo" #s, r_##s, want, LANES);                                                                \
  }

// The count first, each half its own, below 32.
#define INT_SHIFT(stem, s, T, expr)                                                                            \
  static void stem##_##s(void) {                                                                               \
    T want[LANES], counts[LANES];                                                                              \
    for (int i = 0; i < LANES; ++i) {                                                                          \
      T a = counts[i] = (T)(i % 32), b = x_##s[i];                                                             \
      want[i] = (T)(expr);                                                                                     \
    }                                                                                                          \
    QX(__builtin_qx_pvstlo##s(__builtin_qx_##stem##lo##s(__builtin_qx_pvldlo##s(counts), __builtin_qx_pvldlo##s(x_##s)), r_##s);) \
    COMPARE(#stem "lo" #s, r_##s, want, LANES);                                                                \
    QX(__builtin_qx_pvstlo##s(__builtin_qx_##stem##s(__builtin_qx_pvldlo##s(counts), __builtin_qx_pvldlo##s(x_##s)), r_##s);) \
    COMPARE(#stem #s, r_##s, want, LANES);                                                                     \
  }

// One list serves both signed and unsigned elements, so the shifts fix their own signedness by
// casts: pvsrl brings in zeros even for int, and pvsra copies the top bit even for unsigned. In
// these shifts a is the count and b the value. Lane 12 of x_si is -19 with a count of 12, giving
// 1048575 from pvsrl and -1 from pvsra.
#define INT_OPERATIONS(X, s, T)                                                                                \
  X(INT_BINARY, pvadd, s, T, a + b) X(INT_SCALAR, pvsadd, s, T, a + b)                                         \
  X(INT_BINARY, pvsub, s, T, a - b) X(INT_SCALAR, pvssub, s, T, a - b)                                         \
  X(INT_BINARY, pvmax, s, T, a > b ? a : b) X(INT_SCALAR, pvsmax, s, T, a > b ? a : b)                         \
  X(INT_BINARY, pvmin, s, T, a < b ? a : b) X(INT_SCALAR, pvsmin, s, T, a < b ? a : b)                         \
  X(INT_BINARY, pvand, s, T, a & b) X(INT_SCALAR, pvsand, s, T, a & b)                                         \
  X(INT_BINARY, pvor, s, T, a | b) X(INT_SCALAR, pvsor, s, T, a | b)                                           \
  X(INT_BINARY, pvxor, s, T, a ^ b) X(INT_SCALAR, pvsxor, s, T, a ^ b)                                         \
  X(INT_BINARY, pveqv, s, T, ~(a ^ b)) X(INT_SCALAR, pvseqv, s, T, ~(a ^ b))                                   \
  X(INT_SHIFT, pvsll, s, T, (unsigned)b << a) X(INT_SHIFT, pvsrl, s, T, (unsigned)b >> a)                      \
  X(INT_SHIFT, pvsra, s, T, (int)b >> a)
// Expands an entry into a function by applying its shape, one of the INT_ macros, to the remaining
// arguments.
#define DEFINE(shape, stem, s, T, expr) shape(stem, s, T, expr)
// Expands the same entry into a call and ignores the shape, type and expression. An operation
// added to the list is therefore both defined and run, with no second place to update.
#define CALL(shape, stem, s, T, expr) stem##_##s();
// Defines nineteen functions for int, such as pvadd_si and pvsadd_si; the next line does the same
// for unsigned.
INT_OPERATIONS(DEFINE, si, int)
INT_OPERATIONS(DEFINE, ui, unsigned)

// The sign of a comparison, as an int, is all that it promises.
#define COMPARISON(s, T)                                                                                       \
  static void pvcmp_##s(void) {                                                                                \
    int signs[LANES], want[LANES];                                                                             \
    QX({                                                                                                       \
      __builtin_qx_pvstlo##s(__builtin_qx_pvcmplo##s(__builtin_qx_pvldlo##s(x_##s), __builtin_qx_pvldlo##s(y_##s)), r_##s); \
      for (int i = 0; i < LANES; ++i) signs[i] = (int)r_##s[i] < 0 ? -1 : (int)r_##s[i] > 0;                  \
    })                                                                                                         \
    for (int i = 0; i < LANES; ++i) want[i] = x_##s[i] < y_##s[i] ? -1 : x_##s[i] > y_##s[i];                  \
    COMPARE("pvcmplo" #s, signs, want, LANES);                                                                 \
  }
COMPARISON(si, int)
COMPARISON(ui, unsigned)

// A mask of the comparison of one half with 0, -13 being >.
static void masks(void) {
  // One expected mask serves both comparisons, with lane i at bit i % 64 of word i / 64. It must
  // start at zero because only the lanes that hold are or-ed in.
  unsigned long words[4], want[4] = {0};
  for (int i = 0; i < LANES; ++i)
    if (x_si[i] > 0) want[i / 64] |= 1ul << i % 64;
  QX(__builtin_qx_mask_store(words, __builtin_qx_pvmcmplosi(__builtin_qx_pvldlosi(x_si), -13));)
  COMPARE("pvmcmplosi", words, want, 4);
  // The same ints are now loaded into the upper halves and compared there, so the mask must come
  // out the same as for the lower halves.
  QX(__builtin_qx_mask_store(words, __builtin_qx_pvmcmpupsi(__builtin_qx_pvldupsi(x_si), -13));)
  COMPARE("pvmcmpupsi", words, want, 4);
}

// Counts, sequences and broadcasts of the lower halves.
static void int_unary(void) {
  // Reused by each check below, which fills all its lanes again before comparing.
  int want[LANES];
  // Only the 32 bits of the lower half may be counted; bits from the rest of the lane would make
  // the result too large.
  QX(__builtin_qx_pvstlosi(__builtin_qx_pvpcntlosi(__builtin_qx_pvldlosi(x_si)), r_si);)
  for (int i = 0; i < LANES; ++i) want[i] = __builtin_popcount((unsigned)x_si[i]);
  COMPARE("pvpcntlosi", r_si, want, LANES);
  // The leading zeros are those of the 32-bit half. __builtin_clz is undefined for 0, so 0 is
  // given 32 separately.
  QX(__builtin_qx_pvstlosi(__builtin_qx_pvldzlosi(__builtin_qx_pvldlosi(x_si)), r_si);)
  for (int i = 0; i < LANES; ++i) want[i] = x_si[i] ? __builtin_clz((unsigned)x_si[i]) : 32;
  COMPARE("pvldzlosi", r_si, want, LANES);
  // The form for the lower half numbers the lanes themselves: lane 3 holds 3.
  QX(__builtin_qx_pvstlosi(__builtin_qx_pvseqlosi(), r_si);)
  for (int i = 0; i < LANES; ++i) want[i] = i;
  COMPARE("pvseqlosi", r_si, want, LANES);
  // The form for both halves uses up two numbers a lane, and the lower half has the second of
  // them: lane 3 holds 7, not 3.
  QX(__builtin_qx_pvstlosi(__builtin_qx_pvseqsi(), r_si);)
  for (int i = 0; i < LANES; ++i) want[i] = 2 * i + 1;
  COMPARE("pvseqsi", r_si, want, LANES);
  // A negative constant shows that the sign survives the broadcast into a half.
  QX(__builtin_qx_pvstlosi(__builtin_qx_pvbrdlosi(-12345), r_si);)
  for (int i = 0; i < LANES; ++i) want[i] = -12345;
  COMPARE("pvbrdlosi", r_si, want, LANES);
  // A float's half is the upper one, and so is that of its conversion.
  QX(__builtin_qx_pvstupsi(__builtin_qx_pvcvtupsisf(__builtin_qx_pvldupsf(x_sf), -32), r_si);)
  for (int i = 0; i < LANES; ++i) want[i] = (int)x_sf[i];
  // The code -32 rounds toward zero, as the C cast does: lane 1 holds -9.5 and gives -9, where
  // rounding down would give -10.
  COMPARE("pvcvtupsisf", r_si, want, LANES);
}

// A float: its load and store of the upper halves.
#define FLOAT_BINARY(stem, expr)                                                                               \
  static void stem##_sf(void) {                                                                                \
    float want[LANES];                                                                                         \
    for (int i = 0; i < LANES; ++i) {                                                                          \
      float a = x_sf[i], b = y_sf[i];                                                                          \
      want[i] = (expr);                                                                                        \
    }                                                                                                          \
    QX(__builtin_qx_pvstupsf(__builtin_qx_##stem##upsf(__builtin_qx_pvldupsf(x_sf), __builtin_qx_pvldupsf(y_sf)), r_sf);) \
    COMPARE(#stem "upsf", r_sf, want, LANES);                                                                  \
    QX(__builtin_qx_pvstupsf(__builtin_qx_##stem##sf(__builtin_qx_pvldupsf(x_sf), __builtin_qx_pvldupsf(y_sf)), r_sf);) \
    COMPARE(#stem "sf", r_sf, want, LANES);                                                                    \
  }
// Each line defines a function named by the stem and _sf, which checks the form for the upper half
// and then the form for both. The inputs make these sums, products and quotients exact, so the
// results do not hang on rounding.
FLOAT_BINARY(pvadd, a + b)
FLOAT_BINARY(pvsub, a - b)
FLOAT_BINARY(pvmul, a * b)
FLOAT_BINARY(pvdiv, a / b)
FLOAT_BINARY(pvmax, a > b ? a : b)
FLOAT_BINARY(pvmin, a < b ? a : b)

// x × y + z and its kin.
#define FLOAT_FUSED(stem, expr)                                                                                \
  static void stem##_sf(void) {                                                                                \
    float want[LANES];                                                                                         \
    for (int i = 0; i < LANES; ++i) {                                                                          \
      float a = x_sf[i], b = y_sf[i], c = z_sf[i];                                                             \
      want[i] = (expr);                                                                                        \
    }                                                                                                          \
    QX(__builtin_qx_pvstupsf(__builtin_qx_##stem##upsf(__builtin_qx_pvldupsf(x_sf), __builtin_qx_pvldupsf(y_sf), \
                                                       __builtin_qx_pvldupsf(z_sf)), r_sf);)                   \
    COMPARE(#stem "upsf", r_sf, want, LANES);                                                                  \
  }
FLOAT_FUSED(pvmadd, a * b + c)
FLOAT_FUSED(pvmsub, a * b - c)
FLOAT_FUSED(pvnmadd, -(a * b + c))
FLOAT_FUSED(pvnmsub, c - a * b)

static void float_scalar(void) {
  // Holds the expected values of one check after another, and once also serves as an input.
  float want[LANES];
  // The scalar comes first, as in the integer scalar forms, and multiplies every lane; 2.5 times a
  // power of two is exact.
  QX(__builtin_qx_pvstupsf(__builtin_qx_pvsmulupsf(2.5f, __builtin_qx_pvldupsf(y_sf)), r_sf);)
  for (int i = 0; i < LANES; ++i) want[i] = 2.5f * y_sf[i];
  COMPARE("pvsmulupsf", r_sf, want, LANES);
  QX(__builtin_qx_pvstupsf(__builtin_qx_pvbrdupsf(-0.75f), r_sf);)
  for (int i = 0; i < LANES; ++i) want[i] = -0.75f;
  COMPARE("pvbrdupsf", r_sf, want, LANES);
  // The reciprocal of a power of two is exact, so it can be held against a plain division: lane 2
  // holds -4 and gives -0.25.
  QX(__builtin_qx_pvstupsf(__builtin_qx_pvrecipupsf(__builtin_qx_pvldupsf(y_sf)), r_sf);)
  for (int i = 0; i < LANES; ++i) want[i] = 1 / y_sf[i];
  COMPARE("pvrecipupsf", r_sf, want, LANES);
  // Here rounding does matter, as the ints near 2^30 need more than the 24 significant bits of a
  // float. Lane 0's 1073740824 becomes 1073740800, the nearest multiple of 64, on both sides.
  QX(__builtin_qx_pvstupsf(__builtin_qx_pvcvtupsfsi(__builtin_qx_pvldupsi(x_si)), r_sf);)
  for (int i = 0; i < LANES; ++i) want[i] = (float)x_si[i];
  COMPARE("pvcvtupsfsi", r_sf, want, LANES);
  // Powers of four, whose roots are exact.
  for (int i = 0; i < LANES; ++i) want[i] = (float)(1 << (2 * (i % 8)));
  // want is the input here, so the builtin has to run before the next loop overwrites it with the
  // expected values. Lane 3 goes in as 64 and comes out as 1/8.
  QX(__builtin_qx_pvstupsf(__builtin_qx_pvrsqrtupsf(__builtin_qx_pvldupsf(want), -5), r_sf);)
  for (int i = 0; i < LANES; ++i) want[i] = 1.0f / (float)(1 << (i % 8));
  COMPARE("pvrsqrtupsf", r_sf, want, LANES);
  // A scalar of a packed operation gives each half its own: pse puts the element in both.
  QX(__builtin_qx_pvstupsf(__builtin_qx_pvsaddsf(__builtin_qx_psesf(1.5f), __builtin_qx_pvldupsf(y_sf)), r_sf);)
  for (int i = 0; i < LANES; ++i) want[i] = 1.5f + y_sf[i];
  // Only the upper half is stored, so this shows that psesf put 1.5 in that half; the lower one is
  // not looked at.
  COMPARE("psesf", r_sf, want, LANES);
}

// The packed load and store of both halves, one element apart, move the elements and nothing past the last.
static void whole(void) {
  // One element more than there are lanes, to catch a store that runs too far.
  int ints[LANES + 1], want[LANES + 1];
  float floats[LANES + 1], float_want[LANES + 1];
  // The extra element is set to -7 on both sides and is not written again by the loop that
  // computes want.
  ints[LANES] = want[LANES] = -7;
  floats[LANES] = float_want[LANES] = -7;
  QX(__builtin_qx_pvstsi(__builtin_qx_pvaddsi(__builtin_qx_pvldsi(x_si), __builtin_qx_pvldsi(y_si)), ints);)
  QX(__builtin_qx_pvstsf(__builtin_qx_pvmulsf(__builtin_qx_pvldsf(x_sf), __builtin_qx_pvldsf(y_sf)), floats);)
  for (int i = 0; i < LANES; ++i) want[i] = x_si[i] + y_si[i], float_want[i] = x_sf[i] * y_sf[i];
  // Comparing LANES + 1 elements takes in the extra one, so a store past the last lane would show
  // as a difference there.
  COMPARE("pvstsi", ints, want, LANES + 1);
  COMPARE("pvstsf", floats, float_want, LANES + 1);
}

int main(void) {
  // Has to come before everything else, since the generated functions read the x, y and z arrays.
  // The checks write their own results, so the order among them does not matter.
  fill();
  // The list again, now with CALL, so it becomes pvadd_si(); pvsadd_si(); and so on through the
  // shifts.
  INT_OPERATIONS(CALL, si, int)
  INT_OPERATIONS(CALL, ui, unsigned)
  int_unary();
  // The comparisons and the float operations are not in the list, so a function newly defined by
  // their macros runs only once it is also called here by hand.
  pvcmp_si();
  pvcmp_ui();
  masks();
  pvadd_sf();
  pvsub_sf();
  pvmul_sf();
  pvdiv_sf();
  pvmax_sf();
  pvmin_sf();
  pvmadd_sf();
  pvmsub_sf();
  pvnmadd_sf();
  pvnmsub_sf();
  float_scalar();
  whole();
  report();
  return 0;
}
