// Loops over narrow and unsigned counters, wrapping narrow sums, quotients by constants, per-element shifts and
// values that a loop leaves behind: the small print of everyday numeric code.

#include <stdint.h>
#include <stdio.h>

enum { N = 333 };

static uint8_t u8[N];
static int8_t s8[N];
static uint16_t u16[N];
static int16_t s16[N];
static int32_t s32[N], q[N], r[N];
static uint32_t u32[N];
static float f[N];

static unsigned count_down(const uint16_t* x, unsigned n) {
  unsigned c = 0;
  for (unsigned i = n; i-- > 0;) c += x[i] > 40000;
  return c;
}

static int last_index_below(const int16_t* x, int n, int bound, int16_t* value) {
  int last = -1;
  int16_t v = 0;
  for (int i = 0; i < n; i++)
    if (x[i] < bound) last = i, v = x[i];
  *value = v;
  return last;
}

int main(void) {
  uint32_t s = 31337;
  for (int i = 0; i < N; i++) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    u8[i] = (uint8_t)s;
    s8[i] = (int8_t)(s >> 8);
    u16[i] = (uint16_t)(s >> 16);
    s16[i] = (int16_t)(s >> 4);
    s32[i] = (int32_t)s;
    u32[i] = s;
    f[i] = (float)((int)(s >> 22) - 512);
  }

  // Sums that wrap in their own width.
  uint8_t sum8 = 0;
  int8_t ssum8 = 0;
  uint16_t sum16 = 0;
  for (int i = 0; i < N; i++) {
    sum8 += u8[i];
    ssum8 = (int8_t)(ssum8 ^ s8[i]);
    sum16 = (uint16_t)(sum16 + u16[i] * 3u);
  }
  printf("narrow sums %u %d %u\n", sum8, ssum8, sum16);

  // Extremes in narrow signed and unsigned types.
  int8_t mn8 = 127, mx8 = -128;
  uint8_t umx = 0, umn = 255;
  for (int i = 0; i < N; i++) {
    if (s8[i] < mn8) mn8 = s8[i];
    if (s8[i] > mx8) mx8 = s8[i];
    umx = u8[i] > umx ? u8[i] : umx;
    umn = u8[i] < umn ? u8[i] : umn;
  }
  printf("extremes %d %d %u %u\n", mn8, mx8, umx, umn);

  // Comparisons across signedness after promotion.
  int mixed = 0;
  for (int i = 0; i < N; i++) mixed += u16[i] > s16[i] ? 1 : (u8[i] < s8[i] ? 2 : 0);
  unsigned wrapcmp = 0;
  for (int i = 0; i < N; i++) wrapcmp += u32[i] > (uint32_t)s32[(i + 1) % N];
  printf("mixed %d %u\n", mixed, wrapcmp);

  // Quotients and remainders by constants, of negative numbers too.
  for (int i = 0; i < N; i++) {
    q[i] = s32[i] / 7 + s16[i] / -3;
    r[i] = s32[i] % 10 + (int32_t)(u32[i] % 1000u) + s8[i] / 4;
  }
  int64_t qs = 0, rs = 0;
  for (int i = 0; i < N; i++) qs += q[i], rs += r[i];
  printf("quotients %lld remainders %lld\n", (long long)qs, (long long)rs);

  // Shifts by amounts that vary per element, and magnitudes through unsigned.
  uint32_t sh = 0;
  uint64_t mag = 0;
  for (int i = 0; i < N; i++) {
    sh += (u32[i] >> (u8[i] & 31)) ^ (u32[i] << (s8[i] & 15));
    sh += (uint32_t)(s32[i] >> (i % 32));
    mag += s32[i] < 0 ? 0u - (uint32_t)s32[i] : (uint32_t)s32[i];
  }
  printf("shifts %u magnitude %llu\n", sh, (unsigned long long)mag);

  // Counters of every width.
  unsigned char ci = 0;
  long csum = 0;
  for (unsigned char c = 0; c < 200; c++) csum += u8[c], ci = c;
  short si;
  long ssum = 0;
  for (si = (short)(N - 1); si >= 0; si -= 3) ssum += s16[si];
  long long wsum = 0;
  for (int64_t k = (int64_t)N - 2; k > 0; k -= 5) wsum += (int64_t)u32[k] * (k & 7);
  printf("counters %u %ld %d %ld %lld\n", ci, csum, si, ssum, wsum);

  printf("count down %u %u\n", count_down(u16, N), count_down(u16, 0));
  int16_t v;
  int li = last_index_below(s16, N, -32000, &v);
  printf("last %d %d\n", li, v);
  li = last_index_below(s16, N, -32768, &v);
  printf("last none %d %d\n", li, v);

  // Conditional float sums, counted, and a running maximum left behind by the loop.
  float pos = 0, neg = 0, runmax = -1e9f;
  int npos = 0, at = -1;
  for (int i = 0; i < N; i++) {
    if (f[i] > 0)
      pos += f[i], npos++;
    else
      neg += f[i];
    if (f[i] >= runmax) runmax = f[i], at = i;
  }
  printf("floats %.1f %.1f %d %.1f %d\n", pos, neg, npos, runmax, at);

  // Values of the loop variable and of a flag after loops that leave early or run to the end.
  int i;
  for (i = 0; i < N && u8[i] != 0x5a; i++) {
  }
  int j = 0, seen = 0;
  while (j < N) {
    if (s32[j] == 0) seen = 1;
    j += 7;
  }
  printf("stopped %d %d %d\n", i, j, seen);
  return 0;
}
