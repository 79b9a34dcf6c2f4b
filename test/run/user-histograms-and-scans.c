// Histograms, prefix sums and compaction with conditions, the bookkeeping loops of data analysis.
#include <stdio.h>
#include <string.h>

// Fills arrays from a fixed-seed generator, then runs histograms, scans and compaction over them
// and prints the results. The two scans and the running maximum share scan, so each result is
// printed before the next function overwrites it. The byte median and mode come from a separate
// count table.
#define N 1000
#define BINS 16

// The extra element of scan holds the full total of the exclusive scan.
static int data[N], bins[BINS], scan[N + 1], kept[N];
static unsigned char bytes[N];
static float weights[N], wbins[BINS];

static unsigned seed = 2024;
static unsigned next(void) { return seed = seed * 1664525u + 1013904223u; }

static void histogram(int n) {
  memset(bins, 0, sizeof bins);
  // The mask keeps the low four bits, so negative values also land in 0 to 15: -100 goes to bin
  // 12.
  for (int i = 0; i < n; i++) bins[data[i] & (BINS - 1)]++;
}

// The half-open range keeps the bin below BINS: for -50 to 50, the value 49 gives 99 * 16 / 100 =
// 15. An empty range admits no value, so the division by zero is not reached.
static void weighted_histogram(int n, int lo, int hi) {
  for (int b = 0; b < BINS; b++) wbins[b] = 0;
  for (int i = 0; i < n; i++)
    if (data[i] >= lo && data[i] < hi) wbins[(data[i] - lo) * BINS / (hi - lo)] += weights[i];
}

static void inclusive_scan(int n) {
  int s = 0;
  for (int i = 0; i < n; i++) s += data[i], scan[i] = s;
}

static void exclusive_scan_positive(int n) {
  scan[0] = 0;
  for (int i = 0; i < n; i++) scan[i + 1] = scan[i] + (data[i] > 0 ? data[i] : 0);
}

static int compact(int n, int threshold) {
  int k = 0;
  for (int i = 0; i < n; i++)
    if (data[i] > threshold) kept[k++] = data[i];
  return k;
}

static int running_max_resets(int n) {
  int best = -1000000, resets = 0;
  for (int i = 0; i < n; i++) {
    if (data[i] > best) best = data[i];
    // Overrides the maximum just taken: after a best of 40, a value of -97 makes best -97.
    if (data[i] < -95) best = data[i], resets++;
    scan[i] = best;
  }
  return resets;
}

int main(void) {
  for (int i = 0; i < N; i++) {
    // Twelve random bits modulo 201, less 100, give -100 to 100.
    data[i] = (int)(next() >> 20) % 201 - 100;
    weights[i] = (float)((next() >> 28) + 1) * 0.25f;
    bytes[i] = (unsigned char)(next() >> 24);
  }
  // Runs for 1, 4, 13, 40, 121 and 364 elements; the next would be 1093.
  for (int n = 1; n <= N; n = n * 3 + 1) {
    histogram(n);
    printf("n %d bins", n);
    for (int b = 0; b < BINS; b++) printf(" %d", bins[b]);
    printf("\n");
  }
  weighted_histogram(N, -50, 50);
  printf("weighted");
  for (int b = 0; b < BINS; b++) printf(" %.2f", wbins[b]);
  printf("\n");
  inclusive_scan(N);
  printf("scan %d %d %d %d\n", scan[0], scan[10], scan[499], scan[N - 1]);
  exclusive_scan_positive(N);
  printf("positive scan %d %d %d\n", scan[1], scan[500], scan[N]);
  for (int t = -100; t <= 100; t += 40) {
    int k = compact(N, t);
    long s = 0;
    // Weighting by position makes the checksum notice a changed order.
    for (int i = 0; i < k; i++) s += (long)kept[i] * (i + 1);
    printf("compact above %d kept %d checksum %ld\n", t, k, s);
  }
  int resets = running_max_resets(N);
  printf("running max resets %d last %d middle %d\n", resets, scan[N - 1], scan[N / 2]);
  unsigned counts[256] = {0};
  for (int i = 0; i < N; i++) counts[bytes[i]]++;
  unsigned cumulative = 0, median = 0;
  for (int v = 0; v < 256; v++) {
    cumulative += counts[v];
    // Stops at the smallest byte value whose running count reaches 500.
    if (cumulative >= N / 2) {
      median = v;
      break;
    }
  }
  int mode = 0;
  for (int v = 1; v < 256; v++)
    if (counts[v] > counts[mode]) mode = v;
  printf("byte median %u mode %d count %u\n", median, mode, counts[mode]);
  return 0;
}
