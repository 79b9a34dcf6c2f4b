// Transposes, strided and backward loops, mixed-width arithmetic, early exits, conditional stores and reductions.
// QX-FLAGS: -fno-fast-math -fnamed-alias -fno-associative-math -mno-vector-fma -mvector-floating-divide-instruction
// QX-FLAGS: -mvector-sqrt-instruction -msimdgen-options -fno-reciprocal-math

#include <stdint.h>
#include <stdio.h>

enum { R = 19, C = 29, N = 517 };

static int32_t a[R][C], t[C][R];
static int16_t h[N];
static int8_t b8[N];
static uint16_t u16[N];
static int64_t w64[N];
static float fa[N], fb[N];
static double da[N];

static void fill(void) {
  uint32_t s = 99;
  for (int i = 0; i < R; i++)
    for (int j = 0; j < C; j++) {
      s = s * 1664525u + 1013904223u;
      a[i][j] = (int32_t)(s >> 8) - (1 << 23);
    }
  for (int i = 0; i < N; i++) {
    s = s * 1664525u + 1013904223u;
    h[i] = (int16_t)(s >> 16);
    b8[i] = (int8_t)(s >> 5);
    u16[i] = (uint16_t)(s >> 3);
    fa[i] = (float)((int)(s >> 20) - 2048) * 0.25f;
    fb[i] = (float)(i % 17) - 8.0f;
  }
}

static uint32_t hash_words(const int32_t* p, int n) {
  uint32_t x = 0;
  for (int i = 0; i < n; i++) x = (x ^ (uint32_t)p[i]) * 2654435761u;
  return x;
}

int main(void) {
  fill();
  for (int i = 0; i < R; i++)
    for (int j = 0; j < C; j++) t[j][i] = a[i][j];
  printf("transpose %08x %08x\n", hash_words(&a[0][0], R * C), hash_words(&t[0][0], R * C));

  // Column sums walk with stride C; backward row walks with stride -1.
  uint64_t col = 0;
  for (int j = 0; j < C; j++) {
    int64_t s = 0;
    for (int i = 0; i < R; i++) s += a[i][j];
    col = col * 3 + (uint64_t)s;
  }
  uint64_t back = 0;
  for (int i = R - 1; i >= 0; i--)
    for (int j = C - 1; j >= 0; j -= 2) back = back * 5 + (uint64_t)a[i][j];
  printf("columns %llu backward %llu\n", (unsigned long long)col, (unsigned long long)back);

  // Reverse copy in place and a stride-3 gather.
  for (int i = 0, j = N - 1; i < j; i++, j--) {
    int16_t x = h[i];
    h[i] = h[j];
    h[j] = x;
  }
  int32_t every3 = 0;
  for (int i = 0; i < N; i += 3) every3 += h[i];
  printf("reverse %d %d every3 %d\n", h[0], h[N - 1], every3);

  // Mixed widths: int8 times int16 into int32, uint16 into int64, narrowing back with saturation.
  int32_t dot = 0;
  int64_t wide = 0;
  int sat = 0;
  for (int i = 0; i < N; i++) {
    dot += b8[i] * h[i];
    w64[i] = (int64_t)u16[i] * h[i];
    wide += w64[i];
    int v = h[i] + b8[i] * 300;
    int16_t n = (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    sat += n != v;
    h[i] = n;
  }
  printf("dot %d wide %lld saturated %d\n", dot, (long long)wide, sat);

  // Unsigned wrap and shifts on narrow types.
  uint16_t wrap = 0;
  uint32_t shifted = 0;
  for (int i = 0; i < N; i++) {
    wrap = (uint16_t)(wrap * 3 + u16[i]);
    shifted += (uint32_t)(u16[i] >> (i & 7)) ^ (uint32_t)((uint8_t)b8[i] << 3);
  }
  printf("wrap %u shifted %u\n", wrap, shifted);

  // Early exits: first element above a bound, last below, and a search for a pair.
  int first = -1, last = -1, pair = -1;
  for (int i = 0; i < N; i++)
    if (fa[i] > 500.0f) {
      first = i;
      break;
    }
  for (int i = N - 1; i >= 0; i--)
    if (h[i] < -30000) {
      last = i;
      break;
    }
  for (int i = 0; i + 1 < N; i++)
    if (b8[i] == b8[i + 1]) {
      pair = i;
      break;
    }
  printf("first %d last %d pair %d\n", first, last, pair);

  // Conditional stores and a reduction over what was stored.
  int stores = 0;
  for (int i = 0; i < N; i++) {
    if (fb[i] > 0.0f)
      fa[i] = fa[i] * fb[i];
    else if (fb[i] < -4.0f) {
      fa[i] = -fa[i];
      stores++;
    }
  }
  float fsum = 0.0f, fmax = -1e30f, fmin = 1e30f;
  int argmax = 0;
  for (int i = 0; i < N; i++) {
    fsum += fa[i];
    if (fa[i] > fmax) fmax = fa[i], argmax = i;
    fmin = fa[i] < fmin ? fa[i] : fmin;
  }
  printf("stores %d fsum %.2f max %.2f at %d min %.2f\n", stores, fsum, fmax, argmax, fmin);

  // Double recurrence and a product reduction of exact values.
  da[0] = 1.0;
  for (int i = 1; i < N; i++) da[i] = da[i - 1] * 0.5 + (double)(i & 3);
  double prod = 1.0;
  for (int i = 0; i < 40; i++) prod *= (i & 1) ? 2.0 : 0.5 + (i % 5 == 0);
  printf("recurrence %.6f product %.6f\n", da[N - 1], prod);

  // Counting and bitwise reductions.
  int count = 0;
  uint32_t ors = 0, ands = ~0u, xors = 0;
  for (int i = 0; i < N; i++) {
    count += (h[i] & 1) == 0 && b8[i] > 0;
    ors |= u16[i];
    ands &= (uint32_t)u16[i] | 0x8000u;
    xors ^= (uint32_t)h[i];
  }
  printf("count %d or %x and %x xor %x\n", count, ors, ands, xors);
  return 0;
}
