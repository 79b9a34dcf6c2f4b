// The builtins that become sequences of operations instead of calls.
// FLAGS: -fno-math-errno
#include <math.h>
#include <stdio.h>
#include <string.h>

// Runs block copies and fills of several lengths, rounding, remainder and byte swap builtins, and
// prints results as raw bytes or bit patterns so that a single wrong bit shows.
static unsigned char from[48], to[48];

static void show(void) {
  // Refilling with 0xee after printing makes bytes written outside the next block visible.
  for (int i = 0; i < 48; i++) printf("%02x", to[i]), to[i] = 0xee;
  puts("");
}

// The offsets misalign both pointers. memset keeps only the low byte of its value, so length 7
// fills with 0x87.
#define BLOCK(length)                   \
  memcpy(to + 1, from + 3, length);     \
  show();                               \
  memset(to + 3, 0x180 + length, length); \
  show();

static unsigned long bits(double x) {
  unsigned long word;
  memcpy(&word, &x, sizeof word);
  // NaNs may differ in sign and payload, so all print as 1.
  return x != x ? 1 : word;
}

volatile double values[] = {0.0,          -0.0, 0.3,   -0.3,     1.0,       -1.5,       2.5, -4294967296.5,
                            0x1p52 + 1.0, 1e19, -1e30, INFINITY, -INFINITY, -0x1p-1074, NAN};
volatile unsigned short halfword = 0x81f2;

int main(void) {
  for (int i = 0; i < 48; i++) from[i] = 0x80 + i;
  BLOCK(0) BLOCK(1) BLOCK(2) BLOCK(7) BLOCK(8) BLOCK(13) BLOCK(39) BLOCK(40) BLOCK(41)

  for (unsigned i = 0; i < sizeof values / sizeof *values; i++) {
    double x = values[i];
    printf("%lx %lx %lx %lx %lx %lx\n", bits(floor(x)), bits(floorf(x)), bits(fabs(x)), bits(fmax(x, 0.5)),
           bits(fminf(0.5f, x)), bits(fmod(x, 0.1)));
  }
  printf("%lx %lx\n", bits(fmodf(values[9], 7)), bits(fmod(values[10], 1e-300)));
  printf("%x\n", __builtin_bswap16(halfword));
}
