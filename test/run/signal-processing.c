// Fixed-point signal processing: FIR and IIR filters, resampling, sliding windows, delay lines shifted in place,
// peak and zero-crossing searches, and an insertion sort for the median.

#include <stdint.h>
#include <stdio.h>

enum { N = 640, TAPS = 15 };

static int16_t in[N], out[N], down[N / 2], up[N];
static int32_t wide[N];
static const int16_t taps[TAPS] = {-3, 0, 12, 31, 55, 82, 101, 110, 101, 82, 55, 31, 12, 0, -3};

static int16_t saturate16(int32_t v) { return (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

static void fir(const int16_t* x, int16_t* y, int n) {
  for (int i = 0; i < n; i++) {
    int32_t acc = 1 << 8;  // rounds the shift below to nearest
    for (int k = 0; k < TAPS; k++)
      if (i - k >= 0) acc += x[i - k] * taps[k];
    y[i] = saturate16(acc >> 9);
  }
}

// First-order low pass, y = y + (x - y) / 8, kept in 32 bits with 8 fraction bits.
static void iir(const int16_t* x, int32_t* y, int n) {
  int32_t state = 0;
  for (int i = 0; i < n; i++) {
    state += (x[i] * 256 - state) >> 3;
    y[i] = state;
  }
}

// Shifts a delay line by one towards the end, in place, and puts v at its start.
static void delay_push(int16_t* line, int n, int16_t v) {
  for (int i = n - 1; i > 0; i--) line[i] = line[i - 1];
  line[0] = v;
}

// Shifts towards the start, in place, dropping the first element.
static void delay_pop(int16_t* line, int n) {
  for (int i = 0; i + 1 < n; i++) line[i] = line[i + 1];
  line[n - 1] = 0;
}

static int16_t median(const int16_t* x, int n) {
  int16_t s[64];
  for (int i = 0; i < n; i++) {
    int16_t v = x[i];
    int j = i;
    while (j > 0 && s[j - 1] > v) {
      s[j] = s[j - 1];
      j--;
    }
    s[j] = v;
  }
  return s[n / 2];
}

static uint32_t fold16(const int16_t* x, int n) {
  uint32_t h = 0x811c9dc5u;
  for (int i = 0; i < n; i++) h = (h ^ (uint16_t)x[i]) * 0x01000193u;
  return h;
}

int main(void) {
  uint32_t s = 2024;
  for (int i = 0; i < N; i++) {
    s = s * 1103515245u + 12345u;
    int tone = (i % 32 < 16 ? 1 : -1) * 9000 + ((i % 8) - 4) * 700;
    in[i] = saturate16(tone + (int)((s >> 16) & 0x1fff) - 4096);
  }
  fir(in, out, N);
  printf("fir %08x %d %d\n", fold16(out, N), out[7], out[N - 1]);

  iir(in, wide, N);
  int64_t energy = 0;
  for (int i = 0; i < N; i++) energy += (int64_t)(wide[i] >> 8) * (wide[i] >> 8);
  printf("iir %d %d energy %lld\n", wide[100], wide[N - 1], (long long)energy);

  // Down by two with averaging, then up by two with linear interpolation.
  for (int i = 0; i < N / 2; i++) down[i] = (int16_t)((in[2 * i] + in[2 * i + 1]) >> 1);
  for (int i = 0; i < N / 2; i++) {
    up[2 * i] = down[i];
    up[2 * i + 1] = i + 1 < N / 2 ? (int16_t)((down[i] + down[i + 1]) / 2) : down[i];
  }
  printf("resample %08x %08x\n", fold16(down, N / 2), fold16(up, N));

  // Moving sum over a window of 9, slid one step at a time.
  int32_t window = 0, best = -2147483647, at = -1;
  for (int i = 0; i < N; i++) {
    window += in[i];
    if (i >= 9) window -= in[i - 9];
    if (i >= 8 && window > best) best = window, at = i;
  }
  printf("window best %d at %d\n", best, at);

  // Zero crossings and the first sample past a threshold after the first 100.
  int crossings = 0, peak = -1;
  for (int i = 1; i < N; i++) crossings += (out[i - 1] < 0) != (out[i] < 0);
  for (int i = 100; i < N; i++)
    if (out[i] > 11000 || out[i] < -11000) {
      peak = i;
      break;
    }
  printf("crossings %d peak %d\n", crossings, peak);

  int16_t line[48] = {0};
  for (int i = 0; i < 100; i++) delay_push(line, 48, in[i]);
  printf("delay %d %d %08x\n", line[0], line[47], fold16(line, 48));
  for (int i = 0; i < 10; i++) delay_pop(line, 48);
  printf("popped %d %d %08x\n", line[0], line[37], fold16(line, 48));

  int32_t med = 0;
  for (int i = 0; i + 31 <= N; i += 31) med += median(in + i, 31);
  printf("medians %d\n", med);

  // Gain with rounding and a clipped count, in place.
  int clipped = 0;
  for (int i = 0; i < N; i++) {
    int32_t v = (in[i] * 11 + 2) >> 2;
    clipped += v != saturate16(v);
    in[i] = saturate16(v);
  }
  printf("gain %08x clipped %d\n", fold16(in, N), clipped);
  return 0;
}
