// Arithmetic with overflow on 64-bit operands and results, at the edges of the signed and unsigned ranges: the stored
// value wraps, and the flag says whether the exact value differed.
#include <limits.h>
#include <stdio.h>

// Feeds pairs of 64-bit operands to the overflow builtins and prints the wrapped results with
// their flags. Both case functions run the generic forms first and then the forms named for long
// and long long on the same operands, so the groups of flags in a case should agree. main walks
// the tables of pairs and ends with operands that have a side effect.
#define APART __attribute__((noinline))

APART static void signed_cases(long a, long b) {
  long sum, difference, product;
  // Each flag is one decimal digit: add, subtract, multiply. LONG_MAX and 1 print 100; LONG_MIN
  // and -1 print 101, as only the difference fits.
  int flags = __builtin_add_overflow(a, b, &sum) * 100 + __builtin_sub_overflow(a, b, &difference) * 10 +
              __builtin_mul_overflow(a, b, &product);
  printf("%03d %lx %lx %lx\n", flags, (unsigned long)sum, (unsigned long)difference, (unsigned long)product);
  // The forms named for their types are the same builtins, never the library's.
  long long wide_sum, wide_difference, wide_product;
  flags = __builtin_saddl_overflow(a, b, &sum) * 100 + __builtin_ssubl_overflow(a, b, &difference) * 10 +
          __builtin_smull_overflow(a, b, &product);
  // The long flags move up three digits to make room for the long long ones: 100 twice becomes
  // 100100.
  flags = flags * 1000 + __builtin_saddll_overflow(a, b, &wide_sum) * 100 +
          __builtin_ssubll_overflow(a, b, &wide_difference) * 10 + __builtin_smulll_overflow(a, b, &wide_product);
  printf("%06d %lx %lx %lx %llx %llx %llx\n", flags, (unsigned long)sum, (unsigned long)difference,
         (unsigned long)product, (unsigned long long)wide_sum, (unsigned long long)wide_difference,
         (unsigned long long)wide_product);
}

APART static void unsigned_cases(unsigned long long a, unsigned long long b) {
  unsigned long long sum, difference, product;
  int flags = __builtin_add_overflow(a, b, &sum) * 100 + __builtin_sub_overflow(a, b, &difference) * 10 +
              __builtin_mul_overflow(a, b, &product);
  printf("%03d %llx %llx %llx\n", flags, sum, difference, product);
  unsigned long narrow_sum, narrow_difference, narrow_product;
  flags = __builtin_uaddl_overflow(a, b, &narrow_sum) * 100 + __builtin_usubl_overflow(a, b, &narrow_difference) * 10 +
          __builtin_umull_overflow(a, b, &narrow_product);
  flags = flags * 1000 + __builtin_uaddll_overflow(a, b, &sum) * 100 + __builtin_usubll_overflow(a, b, &difference) * 10 +
          __builtin_umulll_overflow(a, b, &product);
  printf("%06d %lx %lx %lx %llx %llx %llx\n", flags, narrow_sum, narrow_difference, narrow_product, sum, difference,
         product);
}

static int calls;
static long counted(long value) { return ++calls, value; }

int main(void) {
  // Order matters for the difference: LONG_MIN - 0 fits, 0 - LONG_MIN does not. 2^32 * 2^31 is one
  // past the largest long, while 2^32 * 2^30 fits.
  static const long signed_pairs[][2] = {
      {1, 2},          {LONG_MAX, 1},   {LONG_MIN, 1},        {LONG_MIN, -1}, {-1, LONG_MIN},
      {LONG_MIN, 0},   {0, LONG_MIN},   {1L << 32, 1L << 31}, {1L << 32, 1L << 30}, {-3037000500L, 3037000500L},
      {3037000499L, 3037000499L},       {LONG_MAX, LONG_MIN}, {-7, 5}};
  for (unsigned i = 0; i < sizeof signed_pairs / sizeof *signed_pairs; ++i)
    signed_cases(signed_pairs[i][0], signed_pairs[i][1]);
  // (2^32 - 1) * (2^32 + 1) is exactly ULLONG_MAX and fits. So does 3 * (ULLONG_MAX / 3), but with
  // one more in the second factor the product wraps to 2.
  static const unsigned long long unsigned_pairs[][2] = {
      {1, 2}, {ULLONG_MAX, 1}, {0, 1}, {1ULL << 32, 1ULL << 32}, {(1ULL << 32) - 1, (1ULL << 32) + 1}, {0, ULLONG_MAX},
      {3, ULLONG_MAX / 3}, {3, ULLONG_MAX / 3 + 1}};
  for (unsigned i = 0; i < sizeof unsigned_pairs / sizeof *unsigned_pairs; ++i)
    unsigned_cases(unsigned_pairs[i][0], unsigned_pairs[i][1]);
  // Each operand is computed once.
  long result;
  // The product 2^64 - 2 wraps to -2 with the flag set, and calls must be 2.
  int flag = __builtin_mul_overflow(counted(LONG_MAX), counted(2), &result);
  printf("%d %lx %d\n", flag, (unsigned long)result, calls);
  return 0;
}
