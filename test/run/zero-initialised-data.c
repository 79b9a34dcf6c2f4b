// Data that begins as zeros, of each kind of storage, is zero when the program starts and keeps what it is given:
// large arrays, defined and static, weak and thread-local ones, pointers and a structure, next to data that only looks
// like zeros (-0.0) and read-only zeros.
#include <stdio.h>

static double samples[1 << 17];
long counts[1 << 16];
__attribute__((weak)) int weak_zeros[64];
_Thread_local int thread_zeros[32];
double signed_zeros[4] = {-0.0, 0.0, 0.0, -0.0};
struct pair {
  int* pointer;
  long value;
} pairs[8];
int* null_pointer = 0;
static const int read_only_zeros[128];
char large[1 << 24];

__attribute__((noinline)) static void fill(long n) {
  for (long i = 0; i < n; ++i) counts[i] += i;
  for (long i = 0; i < (1 << 17); i += 4096) samples[i] = (double)i;
  large[sizeof large - 1] = 7;
  pairs[3].pointer = &weak_zeros[5];
  pairs[3].value = 9;
}

int main(void) {
  int zeros = 0;
  for (int i = 0; i < (1 << 17); ++i) zeros += samples[i] == 0;
  for (int i = 0; i < 64; ++i) zeros += weak_zeros[i] == 0;
  for (int i = 0; i < 32; ++i) zeros += thread_zeros[i] == 0;
  for (int i = 0; i < 8; ++i) zeros += pairs[i].pointer == 0 && pairs[i].value == 0;
  for (int i = 0; i < 128; ++i) zeros += read_only_zeros[i] == 0;
  for (long i = 0; i < (long)sizeof large; i += 65536) zeros += large[i] == 0;
  printf("zeros %d, null %d, signs %g %g\n", zeros, null_pointer == 0, 1 / signed_zeros[0], 1 / signed_zeros[1]);

  fill(1 << 16);
  long total = 0;
  double sum = 0;
  for (int i = 0; i < (1 << 16); ++i) total += counts[i];
  for (int i = 0; i < (1 << 17); ++i) sum += samples[i];
  printf("total %ld, sum %g, last %d, pair %ld %d\n", total, sum, large[sizeof large - 1], pairs[3].value,
         pairs[3].pointer == &weak_zeros[5]);
  return 0;
}
