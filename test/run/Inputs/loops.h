// Runs array loops for lengths around the multiples of the vector length, and prints a digest of all that each leaves.
// The data are small integers, so floating results do not depend on the order of the operations.
#include <stdio.h>
#include <string.h>

enum { SIZE = 1400 };
double a[SIZE], b[SIZE], c[SIZE];
float f[SIZE], g[SIZE];
int x[SIZE], y[SIZE], ix[SIZE];
long w[SIZE];
short h[SIZE];

#define L for (long i = 0; i < n; i++)
#define LOOP(name) __attribute__((noinline)) double name(long n)

static unsigned long digest(unsigned long sum, const void* data, size_t bytes) {
  for (size_t at = 0; at < bytes; at += sizeof sum) {
    unsigned long word;
    memcpy(&word, (const char*)data + at, sizeof word);
    sum = (sum ^ word) * 0x100000001b3 + (sum >> 29);
  }
  return sum;
}

static void fill(void) {
  unsigned seed = 1;
  for (int i = 0; i < SIZE; i++) {
    seed = seed * 1103515245 + 12345;
    int r = seed >> 8;
    a[i] = r % 19 + 1, b[i] = r % 23 * 2 - 21, c[i] = r % 7 + 1;
    f[i] = r % 29 + 1, g[i] = r % 13 + 2;
    x[i] = r % 2001 - 1000, y[i] = r % 31 + 1, ix[i] = r % 211;
    w[i] = (long)r * r - 5, h[i] = r % 100;
  }
}

static void run(const char* name, double (*loop)(long)) {
  static const long lengths[] = {0, 1, 2, 255, 256, 257, 513, 600};
  printf("%s:", name);
  for (unsigned k = 0; k < sizeof lengths / sizeof *lengths; k++) {
    fill();
    double result = loop(lengths[k]);
    unsigned long sum = 0;
#define DIGEST(array) sum = digest(sum, array, sizeof array)
    DIGEST(a), DIGEST(b), DIGEST(c), DIGEST(f), DIGEST(g), DIGEST(x), DIGEST(y), DIGEST(ix), DIGEST(w), DIGEST(h);
    printf(" %.17g/%06lx", result, sum >> 40);
  }
  printf("\n");
}
#define RUN(name) run(#name, name)
