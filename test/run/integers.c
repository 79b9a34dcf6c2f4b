// Truth values as numbers, narrow switches, checked arithmetic, bit counts and wide integers.
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

// Feeds boundary values through small integer functions that are kept out of line, so each has to
// work on arguments it cannot know in advance. main passes long samples to narrower parameters,
// and the conversion at the call gives each function its own edge cases. Single values go through
// the truth value, switch and bit count functions, and ordered pairs through the overflow checks
// and the wide product.
#define APART __attribute__((noinline))

// Gives 0 or -1, which is all bits set; the cast widens before the negation.
APART static long mask(int a, int b) { return -(long)(a < b); }
APART static double minus_one_if(int a) { return a > 3 ? -1.0 : 0.0; }

// The -1 case returns printf's count, 10 characters, besides printing. INT_MAX also lands there,
// as its low byte is 0xff.
APART static int of_byte(signed char c) {
  switch (c) {
    case -128: return 11;
    case -1: return printf("minus one\n");
    case 127: return 13;
    default: return 0;
  }
}

APART static int of_short(unsigned short s) {
  switch (s) {
    case 0x8000: return 21;
    case 0xfffe: return puts("last but one") >= 0;
    case 1: case 9: return 23;
    default: return 0;
  }
}

// The builtins store the wrapped result even on overflow, and the digits of flags stand for sum,
// difference and product. For int8_t with -128 and 1 only the difference, -129, does not fit:
// flags print 010 and the difference wraps to 7f.
#define CHECKED(type)                                                     \
  APART static void checked_##type(type a, type b) {                      \
    type sum, difference, product;                                        \
    int flags = __builtin_add_overflow(a, b, &sum) * 100 + __builtin_sub_overflow(a, b, &difference) * 10 + \
                __builtin_mul_overflow(a, b, &product);                   \
    printf("%03d %lx %lx %lx\n", flags, (long)sum, (long)difference, (long)product); \
  }
CHECKED(int8_t) CHECKED(uint16_t) CHECKED(int32_t) CHECKED(uint32_t) CHECKED(int64_t) CHECKED(uint64_t)

// Operands and results of different types, where the exact value may need more than 64 bits.
#define MIXED(name, a_type, b_type, result_type)                                                                \
  APART static void name(a_type a, b_type b) {                                                                  \
    result_type sum, difference, product;                                                                       \
    int flags = __builtin_add_overflow(a, b, &sum) * 100 + __builtin_sub_overflow(a, b, &difference) * 10 +   \
                __builtin_mul_overflow(a, b, &product);                                                         \
    printf("%03d %lx %lx %lx\n", flags, (long)sum, (long)difference, (long)product);                           \
  }
MIXED(mixed_sus, int64_t, uint64_t, int64_t) MIXED(mixed_usu, uint64_t, int32_t, uint64_t)
MIXED(mixed_ssu, int32_t, int32_t, uint64_t) MIXED(mixed_ssu64, int64_t, int64_t, uint64_t)
MIXED(mixed_uus, uint64_t, uint64_t, int64_t) MIXED(mixed_ssu16, int64_t, int8_t, uint16_t)
MIXED(mixed_uss, uint32_t, int64_t, int32_t) MIXED(mixed_uss8, uint64_t, int64_t, int8_t)

// The optimiser folds each test into a count that is defined for zero.
APART static int leading(unsigned x) { return x ? __builtin_clz(x) : 32; }
// __builtin_ctz is undefined for 0, hence the test.
APART static int trailing(unsigned x) { return x ? __builtin_ctz(x) : 32; }
APART static int trailing_long(unsigned long x) { return x ? __builtin_ctzl(x) : 64; }

// The comparison is strict and unsigned: -1 and -128 count as errors, -4096 itself would not.
APART static int is_error(void* p) { return (uintptr_t)p > (uintptr_t)-4096; }
APART static int is_below(void* p, void* q) { return (uintptr_t)p < (uintptr_t)q; }
// Becomes a call of memcmp's kin, whose result the optimiser declares without saying how it is extended.
APART static long order(const char* a, const char* b) { return strncmp(a, "abcdef", 4) < 0 || strcmp(b, "x") == -1000; }
// The cast must widen a before the multiplication, or the upper half would be lost. For -1 and -1
// the result is fffffffffffffffe.
APART static uint64_t upper_product(uint64_t a, uint64_t b) { return (unsigned __int128)a * b >> 64; }

// 3037000500 squared just exceeds LONG_MAX, while 3037000499 squared still fits.
volatile long samples[] = {0, 1, -1, 3, -128, 0x8000, 0xfffe, INT_MAX, INT_MIN, 1L << 32, -(1L << 31) * 3, LONG_MAX, LONG_MIN,
                           3037000500L, -3037000499L};
enum { N = sizeof samples / sizeof *samples };

int main(void) {
  for (int i = 0; i < N; i++) {
    long a = samples[i];
    printf("%ld %g %d %d\n", mask(a, 2), minus_one_if(a), of_byte(a), of_short(a));
    // For 1L << 32 the int functions receive 0 and return their guard value 32, while
    // trailing_long sees the set bit and counts 32 zeros below it.
    printf("%d %d %d %d %x\n", leading(a), trailing(a), trailing_long(a), __builtin_popcountl(a), __builtin_bswap32(a));
    // samples[3] is 3, so is_below holds only for 0 and 1; negative samples become huge addresses.
    printf("%d %d\n", is_error((void*)a), is_below((void*)a, (void*)samples[3]));
    for (int j = 0; j < N; j++) {
      long b = samples[j];
      checked_int8_t(a, b), checked_uint16_t(a, b), checked_int32_t(a, b), checked_uint32_t(a, b);
      checked_int64_t(a, b), checked_uint64_t(a, b);
      mixed_sus(a, b), mixed_usu(a, b), mixed_ssu(a, b), mixed_ssu64(a, b);
      mixed_uus(a, b), mixed_ssu16(a, b), mixed_uss(a, b), mixed_uss8(a, b);
      printf("%lx\n", upper_product(a, b));
    }
  }
  // Prints 1 0: "abca" sorts before "abcd", while "abd" sorts after it and "y" after "x".
  printf("%ld %ld\n", order("abca", "y"), order("abd", "y"));
  return 0;
}
