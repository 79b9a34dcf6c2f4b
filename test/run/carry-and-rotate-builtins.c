// clang's builtins for rotations and for sums and differences with a carry, of every width: counts past the width
// and of zero, and carries into and out of each step, as a multi-word sum and difference need them.
#include <stdio.h>

#define WORDS 4

static volatile unsigned long long seed = 0x9e3779b97f4a7c15ull;

int main(void) {
  unsigned long long x = seed;
  unsigned counts[] = {0, 1, 7, 8, 15, 16, 31, 32, 33, 63, 64, 65, 200};
  for (unsigned i = 0; i < sizeof counts / sizeof *counts; i++) {
    unsigned k = counts[i];
    printf("%2u %02x %02x %04x %04x %08x %08x %016llx %016llx\n", k, __builtin_rotateleft8((unsigned char)x, k),
           __builtin_rotateright8((unsigned char)x, k), __builtin_rotateleft16((unsigned short)x, k),
           __builtin_rotateright16((unsigned short)x, k), __builtin_rotateleft32((unsigned)x, k),
           __builtin_rotateright32((unsigned)x, k), (unsigned long long)__builtin_rotateleft64(x, k),
           (unsigned long long)__builtin_rotateright64(x, k));
  }

  unsigned long long a[WORDS] = {~0ull, ~0ull, 5, 0}, b[WORDS] = {1, 0, ~0ull, 7}, sum[WORDS], difference[WORDS];
  unsigned long long carry = 0, borrow = 0;
  for (int i = 0; i < WORDS; i++) {
    sum[i] = __builtin_addcll(a[i], b[i], carry, &carry);
    difference[i] = __builtin_subcll(b[i], a[i], borrow, &borrow);
  }
  for (int i = WORDS - 1; i >= 0; i--) printf("%016llx %016llx\n", sum[i], difference[i]);
  printf("carry %llu borrow %llu\n", carry, borrow);

  unsigned char cb, bb;
  unsigned short cs, bs;
  unsigned c32, b32;
  unsigned long cl, bl;
  printf("%u %u %u %u\n", __builtin_addcb(200, 55, 1, &cb), cb, __builtin_subcb(3, 3, 1, &bb), bb);
  printf("%u %u %u %u\n", __builtin_addcs(65535, 0, 1, &cs), cs, __builtin_subcs(0, 65535, 0, &bs), bs);
  printf("%u %u %u %u\n", __builtin_addc(0x80000000u, 0x80000000u, 0, &c32), c32, __builtin_subc(5, 2, 1, &b32), b32);
  printf("%lu %lu %lu %lu\n", __builtin_addcl(~0ul, ~0ul, 1, &cl), cl, __builtin_subcl(0, 0, 1, &bl), bl);
  return 0;
}
