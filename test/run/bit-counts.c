// The bit operations that are computed in place, also of zero and with the top bit set.
#include <stdio.h>

volatile unsigned long values[] = {0, 1, 0x80, 0x7fffffff, 0x80000000, 0x100000000, 0x8000000000000000, 0x123456789abcdef0, -1ul};

int main(void) {
  for (int i = 0; i < 9; i++) {
    unsigned long l = values[i];
    unsigned u = l;
    int s = l;
    // The optimiser of the front end turns each of these into a count that is defined for zero.
    printf("%d %d %d %d", u ? __builtin_clz(u) : 32, u ? __builtin_ctz(u) : 32, l ? __builtin_clzl(l) : 64,
           l ? __builtin_ctzl(l) : 64);
    printf(" %ld %lx %lx", (long)(int)__builtin_bswap32(s), (unsigned long)__builtin_bswap32(u), __builtin_bswap64(l));
    printf(" %lx %lx %lx %lx", (long)(s >> 3), (long)(u >> 3), (long)(u << 4), (long)~u);
    printf(" %lx %lx\n", (long)~(s ^ (s >> 1)), (long)(s / -1L));
  }
}
