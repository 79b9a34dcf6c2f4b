// Integers of widths that are no multiple of 64 (_BitInt): static data, members and arrays of them, loads and stores
// of the pieces that they lie in, arithmetic across the word, shifts of both signednesses, division and a sum that
// wraps at 24 bits. C++, as qxc refuses these types with a diagnostic of its own.
#include <cstdio>

#define APART __attribute__((noinline))
typedef _BitInt(24) i24; typedef unsigned _BitInt(24) u24;
typedef _BitInt(96) i96; typedef unsigned _BitInt(96) u96;
typedef _BitInt(120) i120; typedef unsigned _BitInt(120) u120;
typedef _BitInt(40) i40; typedef unsigned _BitInt(48) u48;
u24 gu24 = 0xabcdef; i24 gi24 = -1234567;
u96 gu96 = ((u96)0x12345678 << 64) | 0x9abcdef012345678ull;
i96 gi96 = -((i96)0x12345678 << 64);
u120 gu120 = ((u120)0xfedcba987654ull << 64) | 0x1122334455667788ull;
i40 gi40 = -5000000000ll; u48 gu48 = 0xffffeeeeddddull;
u24 au24[5]; u96 au96[3]; u120 au120[3];
struct S { char c; u24 a; i96 b; u48 d; } gs = { 1, 0x123456, -77, 0xabcdefabcdefull };
static void pr(const char* n, unsigned long long hi, unsigned long long lo) { printf("%s %016llx %016llx\n", n, hi, lo); }
APART void add24(u24* r, const u24* a, const u24* b) { *r = *a + *b; }
APART void mul96(i96* r, const i96* a, const i96* b) { *r = *a * *b; }
APART void shl120(u120* r, const u120* a, int s) { *r = *a << s; }
APART void shr120(i120* r, const i120* a, int s) { *r = *a >> s; }
int main(void) {
  pr("gu24", 0, gu24); pr("gi24", 0, (unsigned long long)(long long)gi24);
  pr("gu96", (unsigned long long)(gu96 >> 64), (unsigned long long)gu96);
  pr("gi96", (unsigned long long)(gi96 >> 64), (unsigned long long)gi96);
  pr("gu120", (unsigned long long)(gu120 >> 64), (unsigned long long)gu120);
  pr("gi40", 0, (unsigned long long)(long long)gi40); pr("gu48", 0, gu48);
  pr("gs", gs.c, gs.a); pr("gs.b", (unsigned long long)(gs.b >> 64), (unsigned long long)gs.b); pr("gs.d", 0, gs.d);
  for (int i = 0; i < 5; i++) { u24 k = (u24)(i * 0x10101); add24(&au24[i], &gu24, &k); }
  for (int i = 0; i < 5; i++) pr("au24", 0, au24[i]);
  for (int i = 0; i < 3; i++) { i96 a = gi96 + i, b = (i96)(-3 - i), t; mul96(&t, &a, &b); au96[i] = t; }
  for (int i = 0; i < 3; i++) pr("au96", (unsigned long long)(au96[i] >> 64), (unsigned long long)au96[i]);
  for (int i = 0; i < 3; i++) { u120 a; i120 b, g = (i120)gu120; shl120(&a, &gu120, 4 * i + 1); shr120(&b, &g, 3 * i + 7); au120[i] = a ^ (u120)b; }
  for (int i = 0; i < 3; i++) pr("au120", (unsigned long long)(au120[i] >> 64), (unsigned long long)au120[i]);
  i24 s = 0; for (int i = 0; i < 100; i++) s += (i24)(i * 1000);
  pr("s", 0, (unsigned long long)(long long)s);
  u96 big = gu96; big = big / 7 + big % 1000;
  pr("div", (unsigned long long)(big >> 64), (unsigned long long)big);
  struct S t = gs; t.a += 5; t.b *= 3; t.d ^= 0xffff; gs = t;
  pr("gs", gs.c, gs.a); pr("gs.b", (unsigned long long)(gs.b >> 64), (unsigned long long)gs.b); pr("gs.d", 0, gs.d);
  return 0;
}
