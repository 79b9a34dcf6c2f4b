// Integer kernels over mixed widths: wrapping, variable shifts, division by constants and by variables, saturation.
#include <stdint.h>
#include <stdio.h>

#define N 257

static int8_t s8[N];
static uint8_t u8[N];
static int16_t s16[N];
static uint16_t u16[N];
static int32_t s32[N];
static uint32_t u32[N];
static int64_t s64[N];
static uint64_t u64[N];

static int16_t saturate16(int32_t v) { return v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : (int16_t)v; }
static uint8_t saturate_u8(int v) { return v < 0 ? 0 : v > 255 ? 255 : (uint8_t)v; }

static uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull; }

int main(void) {
  uint32_t x = 0x9e3779b9u;
  for (int i = 0; i < N; i++) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    s8[i] = (int8_t)x, u8[i] = (uint8_t)(x >> 8), s16[i] = (int16_t)(x >> 3), u16[i] = (uint16_t)(x >> 11);
    s32[i] = (int32_t)(x * 2654435761u), u32[i] = x;
    s64[i] = (int64_t)x * (int32_t)(x >> 7) - (int64_t)i * 1000000007;
    u64[i] = (uint64_t)x << (i % 33) | (uint64_t)u16[i];
  }
  uint64_t h = 1469598103934665603ull;
  // Narrow sums that wrap, and the same sums widened.
  int8_t sum8 = 0;
  uint16_t sum16 = 0;
  int wide = 0;
  for (int i = 0; i < N; i++) sum8 = (int8_t)(sum8 + s8[i]), sum16 = (uint16_t)(sum16 + u16[i] * 3), wide += s8[i];
  printf("wrapping sums %d %u wide %d\n", sum8, sum16, wide);
  // Saturating arithmetic, elementwise.
  int16_t sat[N];
  uint8_t bright[N];
  for (int i = 0; i < N; i++) sat[i] = saturate16((int32_t)s16[i] + s16[N - 1 - i] * 2);
  for (int i = 0; i < N; i++) bright[i] = saturate_u8(u8[i] + s8[i]);
  int clipped = 0;
  for (int i = 0; i < N; i++)
    clipped += (sat[i] == INT16_MAX) + (sat[i] == INT16_MIN), h = mix(h, (uint16_t)sat[i] ^ bright[i]);
  printf("saturated %d hash %016llx\n", clipped, (unsigned long long)h);
  // Shifts by amounts that vary per element.
  uint32_t shl = 0, shr = 0;
  int32_t sar = 0;
  uint64_t shl64 = 0;
  for (int i = 0; i < N; i++) {
    int k = u8[i] & 31;
    shl += u32[i] << k, shr ^= u32[i] >> k, sar += s32[i] >> k;
    shl64 ^= u64[i] >> (u8[i] & 63) | (uint64_t)u32[i] << (63 - (u8[i] & 63));
  }
  printf("shifts %08x %08x %d %016llx\n", (unsigned)shl, (unsigned)shr, (int)sar, (unsigned long long)shl64);
  // Division by constants: signed and unsigned, powers of two and not.
  int64_t q = 0;
  uint64_t uq = 0;
  for (int i = 0; i < N; i++) {
    q += s32[i] / 7 + s32[i] % 7 + s32[i] / 16 + s32[i] % 16 + s16[i] / -3 + s64[i] / 1000 + s64[i] % 10;
    uq += u32[i] / 10 + u32[i] % 10 + u64[i] / 641 + u16[i] / 255 + u8[i] % 3;
  }
  printf("constant quotients %lld %llu\n", (long long)q, (unsigned long long)uq);
  // Division by variables, guarded against zero and the one overflowing pair.
  int64_t vq = 0;
  uint32_t vu = 0;
  for (int i = 1; i < N; i++) {
    int32_t d = s16[i] >> (i % 9);
    if (d != 0 && !(d == -1 && s32[i] == INT32_MIN)) vq += s32[i] / d + s32[i] % d;
    uint32_t ud = u16[i - 1] >> (i % 13);
    if (ud) vu += u32[i] / ud ^ u32[i] % ud;
    int8_t dd = s8[i - 1];
    if (dd) vq += (int8_t)(s8[i] / dd) * 1000 + (s64[i] >> 8) / dd;
  }
  printf("variable quotients %lld %u\n", (long long)vq, (unsigned)vu);
  // Unsigned wrap in products and differences, and conversions between the widths.
  uint32_t prod = 1;
  uint64_t diff = 0;
  int64_t conv = 0;
  for (int i = 0; i < N; i++) {
    prod *= u32[i] | 1;
    diff += (uint64_t)(u16[i] - u32[i]);
    conv += (int8_t)u32[i] + (int16_t)s64[i] + (int32_t)u64[i] + (uint8_t)s16[i] + (uint16_t)s8[i];
  }
  printf("wrap %08x %016llx conversions %lld\n", (unsigned)prod, (unsigned long long)diff, (long long)conv);
  // Counting bits, rotating and reversing bytes.
  int pop = 0, lead = 0;
  uint32_t rot = 0;
  for (int i = 0; i < N; i++) {
    pop += __builtin_popcount(u32[i]) + __builtin_popcountll(u64[i]);
    lead += u32[i] ? __builtin_clz(u32[i]) : 32;
    int r = i % 32;
    rot ^= (u32[i] << r) | (u32[i] >> ((32 - r) & 31));
  }
  printf("bits %d %d %08x %08x\n", pop, lead, (unsigned)rot, (unsigned)__builtin_bswap32(rot));
  // Mixed-width dot product and absolute differences, the shape of image kernels.
  int64_t dotp = 0;
  uint32_t sad = 0;
  for (int i = 0; i < N; i++) {
    dotp += (int32_t)s8[i] * s16[i] + (int64_t)s32[i] * s8[i];
    int dlt = u8[i] - u8[(i * 5) % N];
    sad += dlt < 0 ? -dlt : dlt;
  }
  printf("dot %lld sad %u\n", (long long)dotp, (unsigned)sad);
  // Arrays updated in place with narrow results.
  for (int i = 0; i < N; i++) u8[i] = (uint8_t)((u8[i] * 3 + 7) >> 1), s16[i] = (int16_t)(s16[i] * s8[i]);
  for (int i = 0; i < N; i++) h = mix(h, u8[i] + (uint64_t)(uint16_t)s16[i] * 256);
  printf("in place %016llx\n", (unsigned long long)h);
  return 0;
}
