// Unsigned 32-bit counters that wrap inside the loop, tested against constants: a test rewritten onto a difference
// counted in 64 bits would miss the values after the wrap.
// QX-FLAGS: -msimdgen-options -qP2OPT_replace_unsigned_induction_comparisons=true
// QX-FLAGS: -msimdgen-options -qP2OPT_ivs_scan_i32=true
#include <stdio.h>

#define APART __attribute__((noinline))

unsigned char seen[64];

// Ends only once the counter has wrapped.
APART long through_the_wrap(unsigned start) {
  long count = 0;
  for (unsigned i = start; i != 5u; i++) {
    seen[i & 63]++;
    if (i < 0xfffffff0u) count += 3;
    if (i > 0xfffffffdu) count += 11;
  }
  return count;
}

APART long falling_below_zero(unsigned start, unsigned n) {
  long count = 0;
  for (unsigned i = start; n--; i -= 7) {
    seen[i & 63]++;
    if (i != 0) count++;
    if (i < 30u) count += 3;
    if (i > 0xfffffff0u) count += 9;
  }
  return count;
}

int main(void) {
  printf("through the wrap: %ld\n", through_the_wrap(0xffffffe0u));
  printf("falling from 100: %ld\n", falling_below_zero(100, 40));
  printf("falling from 20: %ld\n", falling_below_zero(20, 40));
  long sum = 0;
  for (int i = 0; i < 64; i++) sum += seen[i] * (i + 1);
  printf("seen: %ld\n", sum);
  return 0;
}
