// Image filters on 8- and 16-bit pixels: clamping, rounding, look-up tables, histograms and flips.

#include <stdint.h>
#include <stdio.h>

enum { W = 37, H = 23 };

static uint8_t img[H][W], out[H][W], flip[H][W];
static uint16_t deep[H][W], deep_out[H][W];
static uint8_t lut[256];
static unsigned hist[256];

static uint8_t clamp_u8(int v) { return v < 0 ? 0 : v > 255 ? 255 : (uint8_t)v; }

static void make_image(void) {
  uint32_t s = 12345;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      s = s * 1103515245u + 12345u;
      img[y][x] = (uint8_t)(s >> 16);
      deep[y][x] = (uint16_t)((s >> 8) & 0xffff);
    }
}

// 3x3 box blur with rounding to nearest, borders copied.
static void box_blur(void) {
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      if (y == 0 || x == 0 || y == H - 1 || x == W - 1) {
        out[y][x] = img[y][x];
        continue;
      }
      unsigned sum = 0;
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) sum += img[y + dy][x + dx];
      out[y][x] = (uint8_t)((sum + 4) / 9);
    }
}

// Sharpen: 5*c - n - s - e - w, clamped to the pixel range.
static void sharpen(uint8_t dst[H][W]) {
  for (int y = 1; y < H - 1; y++)
    for (int x = 1; x < W - 1; x++) {
      int v = 5 * img[y][x] - img[y - 1][x] - img[y + 1][x] - img[y][x - 1] - img[y][x + 1];
      dst[y][x] = clamp_u8(v);
    }
}

// Brightness and contrast on 16-bit pixels with saturation.
static void contrast16(int gain_num, int gain_den, int bias) {
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      int32_t v = ((int32_t)deep[y][x] - 32768) * gain_num / gain_den + 32768 + bias;
      if (v < 0) v = 0;
      if (v > 65535) v = 65535;
      deep_out[y][x] = (uint16_t)v;
    }
}

// Averages two pixels rounding up, the way a halving add does.
static void average_rows(uint8_t* restrict dst, const uint8_t* a, const uint8_t* b, int n) {
  for (int i = 0; i < n; i++) dst[i] = (uint8_t)((a[i] + b[i] + 1) >> 1);
}

static uint32_t checksum8(uint8_t m[H][W]) {
  uint32_t h = 2166136261u;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) h = (h ^ m[y][x]) * 16777619u;
  return h;
}

int main(void) {
  make_image();
  box_blur();
  printf("blur %08x\n", checksum8(out));
  sharpen(out);
  printf("sharpen %08x\n", checksum8(out));

  for (int i = 0; i < 256; i++) lut[i] = (uint8_t)((i * i + 127) / 255);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) out[y][x] = lut[img[y][x]];
  printf("gamma %08x\n", checksum8(out));

  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) hist[img[y][x]]++;
  unsigned most = 0, at = 0, total = 0;
  for (int i = 0; i < 256; i++) {
    total += hist[i];
    if (hist[i] > most) most = hist[i], at = i;
  }
  printf("hist total %u most %u at %u\n", total, most, at);

  // Mirror each row and the rows themselves: negative strides on both subscripts.
  for (int y = H - 1; y >= 0; y--)
    for (int x = W - 1; x >= 0; x--) flip[H - 1 - y][W - 1 - x] = img[y][x];
  printf("flip %08x corner %u %u\n", checksum8(flip), flip[0][0], img[H - 1][W - 1]);

  // Threshold with a conditional store: only bright pixels change.
  int changed = 0;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      if (img[y][x] > 200) {
        out[y][x] = 255;
        changed++;
      }
  printf("threshold %d %08x\n", changed, checksum8(out));

  contrast16(3, 2, -100);
  uint64_t s16 = 0;
  uint16_t lo = 65535, hi = 0;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      s16 += deep_out[y][x];
      if (deep_out[y][x] < lo) lo = deep_out[y][x];
      if (deep_out[y][x] > hi) hi = deep_out[y][x];
    }
  printf("contrast sum %llu lo %u hi %u\n", (unsigned long long)s16, lo, hi);

  for (int y = 0; y + 1 < H; y++) average_rows(out[y], img[y], img[y + 1], W);
  printf("average %08x\n", checksum8(out));

  // First pixel of each row darker than 10, or -1: a search with an early exit.
  unsigned found = 0;
  for (int y = 0; y < H; y++) {
    int pos = -1;
    for (int x = 0; x < W; x++)
      if (img[y][x] < 10) {
        pos = x;
        break;
      }
    found = found * 31u + (unsigned)pos;
  }
  printf("dark %u\n", found);

  // Alpha blend with 8-bit weights and rounding by 255.
  uint32_t blend = 0;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      unsigned a = (unsigned)(x * 7 + y) & 255;
      unsigned v = (img[y][x] * a + flip[y][x] * (255 - a) + 127) / 255;
      blend += v * (unsigned)(x + 1);
    }
  printf("blend %u\n", blend);
  return 0;
}
