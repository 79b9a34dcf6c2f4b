// Unsigned 64-bit counters tested against constants while they climb or fall across the sign bit, with no wrap:
// a test that is rewritten onto the counter itself has to stay unsigned.
// QX-FLAGS: -msimdgen-options -qP2OPT_replace_unsigned_induction_comparisons=true
// QX-FLAGS: -msimdgen-options -qP2OPT_ignore_integer_overflow=true
#include <stdio.h>

#define APART __attribute__((noinline))

unsigned char seen[64];

APART long climbing(unsigned long start, unsigned long n) {
  long count = 0;
  for (unsigned long i = start; i != start + n; i++) {
    seen[i & 63]++;
    if (i != 0) count++;
    if (i < 10ul) count += 3;
    if (i >= 0x7ffffffffffffff0ul) count += 7;
  }
  return count;
}

APART long falling(unsigned long start, unsigned long n) {
  long count = 0;
  for (unsigned long i = start; n--; i -= 3) {
    seen[i & 63]++;
    if (i != 0) count++;
    if (i < 20ul) count += 3;
    if (i >= 0x7ffffffffffffff0ul) count += 5;
  }
  return count;
}

int main(void) {
  printf("climbing from 0: %ld\n", climbing(0, 40));
  printf("climbing across the sign bit: %ld\n", climbing(0x7ffffffffffffff8ul, 40));
  printf("falling to 3: %ld\n", falling(60, 20));
  printf("falling across the sign bit: %ld\n", falling(0x8000000000000010ul, 30));
  long sum = 0;
  for (int i = 0; i < 64; i++) sum += seen[i] * (i + 1);
  printf("seen: %ld\n", sum);
  return 0;
}
