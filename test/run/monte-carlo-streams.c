// Monte Carlo with many independent 64-bit linear congruential streams, stepped side by side, so that the
// generator, the conversion to float and the accumulation all run across the streams.

#include <stdint.h>
#include <stdio.h>

enum { STREAMS = 257, ROUNDS = 120 };

static const uint64_t MUL = 6364136223846793005ull, INC = 1442695040888963407ull;

static uint64_t state[STREAMS];
static float xs[STREAMS], ys[STREAMS];
static int32_t hits[STREAMS];
static float area[STREAMS];
static double walk[STREAMS];
static uint32_t buckets[16];

// The top 24 bits as a float in [0, 1): exact, so every build agrees bit for bit.
static float to_unit(uint64_t v) { return (float)(uint32_t)(v >> 40) * (1.0f / 16777216.0f); }

int main(void) {
  for (int i = 0; i < STREAMS; i++) state[i] = (uint64_t)i * 0x9e3779b97f4a7c15ull + 1;

  long total_hits = 0;
  float below = 0.0f;
  for (int round = 0; round < ROUNDS; round++) {
    for (int i = 0; i < STREAMS; i++) {
      state[i] = state[i] * MUL + INC;
      xs[i] = to_unit(state[i]);
      state[i] = state[i] * MUL + INC;
      ys[i] = to_unit(state[i]);
    }
    // Quarter circle hits, counted per stream; squares of 24-bit fractions are exact in double.
    for (int i = 0; i < STREAMS; i++) {
      double r = (double)xs[i] * xs[i] + (double)ys[i] * ys[i];
      hits[i] += r < 1.0;
    }
    // Area under y = x*x, by rejection: a conditional float sum of exact values.
    for (int i = 0; i < STREAMS; i++)
      if (ys[i] < xs[i] * xs[i]) area[i] += 1.0f;
    // A random walk: each stream moves by a quarter up or down.
    for (int i = 0; i < STREAMS; i++) walk[i] += (state[i] >> 63) ? 0.25 : -0.25;
    for (int i = 0; i < STREAMS; i++) buckets[(uint32_t)(state[i] >> 60)]++;
  }
  for (int i = 0; i < STREAMS; i++) {
    total_hits += hits[i];
    below += area[i];
  }
  double samples = (double)STREAMS * ROUNDS;
  printf("pi %.3f hits %ld\n", 4.0 * total_hits / samples, total_hits);
  printf("area %.3f below %.0f\n", below / samples, below);

  double far = 0, mean = 0;
  int farthest = 0;
  for (int i = 0; i < STREAMS; i++) {
    mean += walk[i];
    double d = walk[i] < 0 ? -walk[i] : walk[i];
    if (d > far) far = d, farthest = i;
  }
  printf("walk mean %.5f farthest %d at %.2f\n", mean / STREAMS, farthest, far);

  uint32_t lo = 0xffffffffu, hi = 0;
  for (int b = 0; b < 16; b++) {
    if (buckets[b] < lo) lo = buckets[b];
    if (buckets[b] > hi) hi = buckets[b];
  }
  printf("buckets lo %u hi %u\n", lo, hi);

  uint64_t mix = 0;
  for (int i = 0; i < STREAMS; i++) mix ^= state[i] * (uint64_t)(2 * i + 1);
  printf("state %016llx\n", (unsigned long long)mix);

  // Float accumulation in order in one stream: the sum of exact quarters keeps every bit.
  float acc = 0.0f;
  uint64_t one = 12345;
  for (int k = 0; k < 100000; k++) {
    one = one * MUL + INC;
    acc += (float)(one >> 62) * 0.25f;
  }
  printf("one stream %.2f\n", acc);
  return 0;
}
