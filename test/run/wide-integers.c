// 128-bit integers: arithmetic and division, shifts across and beyond the middle, comparisons of both signednesses,
// conversions, compound assignments and increments, members, arrays and static data.
#include <stdint.h>
#include <stdio.h>

// Runs 128-bit operations over every pair of samples and prints each result as two 64-bit halves
// in hex. The helpers take and give their values through pointers and are kept out of line, while
// the loop in main does compound assignments, comparisons and conversions in place. Signed results
// go through the same printer by a pointer cast, so they show as two's complement. Static objects
// are changed and printed last.
typedef unsigned __int128 u128;
typedef __int128 s128;
#define APART __attribute__((noinline))

static void put(const char* what, const u128* v) {
  printf("%s %016llx%016llx\n", what, (unsigned long long)(*v >> 64), (unsigned long long)*v);
}
APART static void mul(u128* r, const u128* a, const u128* b) { *r = *a * *b; }
APART static void smix(s128* r, const s128* a, long b, int n) { *r = ((*a + b) * (*a - b)) >> (n & 127); }
// The mask keeps the shift count below 128, beyond which a shift is undefined.
APART static void umix(u128* r, const u128* a, unsigned b, int n) { *r = ((*a ^ b) | ~*a) << (n & 127); }
// Quotients and remainders of both signednesses, and a compound division by a narrower type.
APART static void divide(u128* r, const u128* a, const u128* b, long c) {
  s128 t = (s128)*a;
  t /= c, t %= 1000003;
  r[0] = *a / *b, r[1] = *a % *b, r[2] = (s128)*a / (s128)*b, r[3] = (s128)*a % (s128)*b, r[4] = t;
}

struct holder { char c; u128 u; s128 s; } holder = {1, (u128)0x123456789abcdefULL << 64 | 0xfedcba9876543210ULL, -5};
u128 table[4] = {1, 2, (u128)1 << 100, ~(u128)0};
volatile long samples[] = {0, 1, -1, 7, -128, 0x7fffffff, (long)0x8000000000000000UL, 0x7fffffffffffffffL,
                           3037000500L, -3037000499L, 0x123456789L};

int main(void) {
  const int n = sizeof samples / sizeof *samples;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      long a = samples[i], b = samples[j];
      // x has a in its upper half and the bits of b in its lower; y is the exact signed product,
      // which always fits.
      u128 x = (u128)a << 64 | (uint64_t)b, y = (s128)b * a, r;
      mul(&r, &x, &y);
      put("mul", &r);
      s128 sx = (s128)x, sr;
      smix(&sr, &sx, b, i * 13 + j);
      put("smix", (u128*)&sr);
      umix(&r, &x, (unsigned)b, i * 7 + j * 3);
      put("umix", &r);
      if (b) {
        // b is not zero here, and the | 3 keeps the shifted divisor from being zero as well.
        u128 quotients[5], by = i % 2 ? (u128)(s128)b : (u128)b << 40 | 3;
        divide(quotients, &x, &by, b);
        for (int q = 0; q < 5; q++) put("divide", &quotients[q]);
      }
      printf("%d %d %d %d %d %d %d\n", x < y, (s128)x < (s128)y, x == y, x >= y, (s128)x <= (s128)y, !x, x && y);
      s128 t = (s128)y;
      t += a, t -= (s128)x, t *= b, t <<= 3, t >>= j % 120;
      put("t", (u128*)&t);
      u128 z = y;
      z++, --z, z--, z |= (u128)a << (i * 9), z ^= b, z &= ~(u128)j, z >>= i;
      put("z", &z);
      int k = 5;
      // The sum is cut to an int, so only the low 32 bits of x count: b = 7 gives 12.
      k += x;
      // Without a middle operand the result is the tested value itself: 1 when x is odd, not x.
      u128 either = (x & 1) ?: y;
      put("either", &either);
      printf("%d %ld %d\n", k, (long)t + (int)(z >> 3) + (signed char)y, x ? 1 : 2);
    }
  // The -5 is sign-extended before the addition, so the low half ends in 320b and no longer in
  // 3210.
  holder.u += holder.s, holder.s = -holder.s * 3, table[1] <<= 64, table[3] >>= 1;
  put("holder", &holder.u);
  put("holder", (u128*)&holder.s);
  for (int i = 0; i < 4; i++) put("table", &table[i]);
  printf("%zu %zu\n", sizeof(u128), _Alignof(s128));
  return 0;
}
