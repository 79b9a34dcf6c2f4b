// Flat loops of the kinds that numerical code is made of, each over exactly representable data: saturating
// pixel arithmetic, masked updates, searches that leave early, narrowing stores and reductions of every width.
// QX-FLAGS: -fno-fast-math -fnamed-alias -fno-associative-math -mno-vector-fma -mvector-floating-divide-instruction
// QX-FLAGS: -mvector-sqrt-instruction -msimdgen-options -fno-reciprocal-math

#include <stdint.h>
#include <stdio.h>

enum { N = 1003 };

static uint8_t p8[N], q8[N], r8[N];
static int8_t s8[N];
static uint16_t p16[N], r16[N];
static int16_t s16[N];
static int32_t i32[N], j32[N];
static uint32_t u32[N];
static int64_t i64[N];
static float f32[N], g32[N];
static double f64[N], g64[N];

static void fill(void) {
  uint64_t s = 42;
  for (int i = 0; i < N; i++) {
    s = s * 6364136223846793005ull + 1;
    p8[i] = (uint8_t)(s >> 56);
    q8[i] = (uint8_t)(s >> 48);
    s8[i] = (int8_t)(s >> 40);
    p16[i] = (uint16_t)(s >> 32);
    s16[i] = (int16_t)(s >> 24);
    i32[i] = (int32_t)(s >> 32);
    u32[i] = (uint32_t)(s >> 20);
    f32[i] = (float)((int)(s >> 52) - 2048) * 0.125f;
    f64[i] = (double)((int)(s >> 50) - 8192) * 0.0625;
  }
}

static uint32_t fold(const void* data, int bytes) {
  const uint8_t* b = data;
  uint32_t h = 2166136261u;
  for (int i = 0; i < bytes; i++) h = (h ^ b[i]) * 16777619u;
  return h;
}

int main(void) {
  fill();
  // Saturating add and subtract on bytes, then a widening sum.
  for (int i = 0; i < N; i++) {
    int s = p8[i] + q8[i];
    int d = p8[i] - q8[i];
    r8[i] = (uint8_t)(s > 255 ? 255 : s);
    q8[i] = (uint8_t)(d < 0 ? 0 : d);
  }
  uint32_t sum8 = 0;
  for (int i = 0; i < N; i++) sum8 += r8[i] + q8[i];
  printf("saturate %08x %08x %u\n", fold(r8, N), fold(q8, N), sum8);

  // Absolute differences and their sum, on signed bytes.
  int sad = 0;
  for (int i = 0; i < N; i++) {
    int d = s8[i] - (int8_t)p8[i];
    sad += d < 0 ? -d : d;
  }
  printf("sad %d\n", sad);

  // Scaling 16-bit samples with rounding and a shift, stored narrow.
  for (int i = 0; i < N; i++) r16[i] = (uint16_t)(((uint32_t)p16[i] * 3 + 2) >> 2);
  for (int i = 0; i < N; i++) s16[i] = (int16_t)((s16[i] * 181 + 128) >> 8);
  printf("scale %08x %08x\n", fold(r16, sizeof r16), fold(s16, sizeof s16));

  // Masked updates: only some elements are written, and the count of written ones.
  int written = 0;
  for (int i = 0; i < N; i++)
    if (i32[i] > 0 && (u32[i] & 3) != 0) {
      j32[i] = i32[i] >> 3;
      written++;
    } else {
      j32[i] = -(int32_t)(u32[i] & 0xff);
    }
  int64_t jsum = 0;
  for (int i = 0; i < N; i++) jsum += j32[i];
  printf("masked %d %lld\n", written, (long long)jsum);

  // Widening products and a 64-bit reduction with a conditional.
  int64_t acc = 0;
  for (int i = 0; i < N; i++) {
    i64[i] = (int64_t)i32[i] * s16[i];
    if (i64[i] > 0)
      acc += i64[i];
    else
      acc -= i64[i] >> 4;
  }
  printf("wide %lld %08x\n", (long long)acc, fold(i64, sizeof i64));

  // Searches that leave early: first match, first match from the back, and any-match.
  int first = N, lastm = -1, any = 0;
  for (int i = 0; i < N; i++)
    if (p8[i] == 0x7f && q8[i] != 0) {
      first = i;
      break;
    }
  for (int i = N - 1; i >= 0; i--)
    if (f32[i] < -254.0f) {
      lastm = i;
      break;
    }
  for (int i = 0; i < N; i++)
    if ((u32[i] & 0x3ff) == 0x155) any = i;
  printf("search %d %d %d\n", first, lastm, any);

  // Float and double reductions of exact values, minimum and maximum with their places.
  float fs = 0, fmx = -1e9f;
  double ds = 0, dmn = 1e300;
  int at_fmx = -1, at_dmn = -1;
  for (int i = 0; i < N; i++) {
    fs += f32[i];
    ds += f64[i] * 2.0;
    if (f32[i] > fmx) fmx = f32[i], at_fmx = i;
    if (f64[i] < dmn) dmn = f64[i], at_dmn = i;
  }
  printf("float sum %.3f max %.3f at %d double sum %.4f min %.4f at %d\n", fs, fmx, at_fmx, ds, dmn, at_dmn);

  // Conversions between widths and kinds in one loop.
  for (int i = 0; i < N; i++) {
    g32[i] = (float)s8[i] * 0.5f + (float)p16[i];
    g64[i] = (double)i32[i] + (double)f32[i];
    p8[i] = (uint8_t)(int)g32[i];
  }
  double gs = 0;
  int64_t conv = 0;
  for (int i = 0; i < N; i++) {
    gs += g32[i];
    conv += (int64_t)g64[i];
  }
  printf("convert %.1f %lld %08x\n", gs, (long long)conv, fold(p8, N));

  // Element-wise select with a stride-2 source and a backward destination.
  for (int i = 0; i < N / 2; i++) r8[N - 1 - i] = p8[2 * i] > p8[2 * i + 1] ? p8[2 * i] : p8[2 * i + 1];
  printf("pairs %08x\n", fold(r8, N));

  // Prefix sums: a recurrence the vectoriser must respect.
  for (int i = 1; i < N; i++) i32[i] = (int32_t)((uint32_t)i32[i] + (uint32_t)i32[i - 1]);
  printf("prefix %d %d\n", i32[N / 2], i32[N - 1]);
  return 0;
}
