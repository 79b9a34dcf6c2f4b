// Wide integers word by word, both signs and odd widths: shifts by constants (whole words, words made of two
// neighbours, a sign that fills whole words), extensions from narrow and wide integers, truncations and bitwise logic,
// with the bits above an odd width that must stay clear.
#include <cstdio>

typedef _BitInt(96) i96; typedef unsigned _BitInt(96) u96;
typedef _BitInt(72) i72; typedef unsigned _BitInt(72) u72; typedef unsigned _BitInt(120) u120;
typedef __int128 i128; typedef unsigned __int128 u128;

static void pr(const char* what, int amount, u128 v) {
  printf("%s %3d %016llx %016llx\n", what, amount, (unsigned long long)(v >> 64), (unsigned long long)v);
}

#define SHIFTS(T, U, N)                                                                   \
  template <int S> __attribute__((noinline)) void shifts_##T(T v) {                      \
    T left = (T)((U)v << S), right = (T)(v >> S);                                       \
    pr(#T " <<", S, (u128)left), pr(#T " >>", S, (u128)right);                           \
    /* a left shift that pushes bits past the width must not bring them back */        \
    pr(#T " <<>>", S, (u128)(T)(left >> S));                                             \
    pr(#T " ==", S, (u128)(left == (T)((U)v << S)) + (u128)(right < v));                 \
  }                                                                                      \
  __attribute__((noinline)) void all_##T(T v) {                                          \
    shifts_##T<0>(v), shifts_##T<1>(v), shifts_##T<6>(v), shifts_##T<63>(v);            \
    shifts_##T<64>(v), shifts_##T<70>(v), shifts_##T<N - 1>(v);                         \
  }
SHIFTS(i96, u96, 96) SHIFTS(u96, u96, 96) SHIFTS(i72, u72, 72)
SHIFTS(u120, u120, 120) SHIFTS(i128, u128, 128) SHIFTS(u128, u128, 128)

typedef _BitInt(40) i40; typedef unsigned _BitInt(40) u40;
__attribute__((noinline)) void extend(i40 s, u40 u, i72 s72, u72 u72v, i96 s96, u120 u120v) {
  pr("i40>i96", 0, (u128)(i96)s), pr("i40>u96", 0, (u128)(u96)s), pr("u40>i128", 0, (u128)(i128)u);
  pr("i72>i96", 0, (u128)(i96)s72), pr("i72>i128", 0, (u128)(i128)s72), pr("u72>i96", 0, (u128)(i96)u72v);
  pr("i96>i128", 0, (u128)(i128)s96), pr("i96>u120", 0, (u128)(u120)s96);
  // Truncated and then compared or widened again: the bits above the new width must be gone.
  const i72 t72 = (i72)s96;
  const u72 tu72 = (u72)u120v;
  pr("i96>i72", 0, (u128)t72), pr("u120>u72", 0, (u128)tu72), pr("u120>u96", 0, (u128)(u96)u120v);
  pr("i96>i40", 0, (u128)(i40)s96), pr("u120>u40", 0, (u128)(u40)u120v);
  pr("eq", 0, (u128)(t72 == (i72)-1) + 2 * (u128)(tu72 == 0) + 4 * (u128)((u96)u120v == (u96)s96));
  pr("and", 0, (u128)(u96)((u96)s96 & (u96)u120v)), pr("xor", 0, (u128)(i72)(s72 ^ (i72)-3));
  pr("or", 0, (u128)(u120)(u120v | ((u120)1 << 119)));
}

volatile unsigned long long hi = 0xf23456789abcdef0ull, lo = 0x8765432112345678ull;

int main() {
  const u128 bits = (u128)hi << 64 | lo;
  for (int negative = 0; negative != 2; ++negative) {
    const u128 v = negative ? bits : bits >> 5;
    all_i96((i96)v), all_u96((u96)v), all_i72((i72)v), all_u120((u120)v), all_i128((i128)v), all_u128(v);
    extend((i40)v, (u40)v, (i72)v, (u72)v, (i96)v, (u120)v);
  }
}
