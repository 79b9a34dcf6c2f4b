// Conversions round once, and those to integers truncate.
#include <stdio.h>

// Converts a table of integers to float, double and long double by way of several integer types,
// and a table of reals to integers by way of each floating type. Both tables are volatile, so the
// values are read and converted at run time.
#define COUNT(a) (int)(sizeof a / sizeof *a)

// Among them: values that lie just beside a tie of float or of double, which a second rounding would break wrongly.
volatile unsigned long integers[] = {0, 1, 127, 128, 255, 32768, 65535, 0x7fffffff, 0x80000000, 0xffffffff, 0x1000001,
                                     0x20000000000001, 0x20000000000003, 0x40000000000003, 0x4000004000000001,
                                     0x7fffffffffffffff, 0x8000000000000000, 0x8000000000000401, 0x8000008000000001,
                                     0xbfffffbfffffffff, 0xfffffffffffffbff, 0xffffffffffffffff};

// Each is exact in 64 bits of fraction.
volatile long double reals[] = {0, 0.75L, 1 - 0x1p-64L, 127.999L, 256 - 0x1p-56L, 65536 - 0x1p-48L, 0x1p31L - 0x1p-33L,
                                0x1p31L, 0x1p32L - 0x1p-32L, 0x1p53L - 0.25L, 0x1p53L + 1.5L, 0x1p62L - 0.5L,
                                0x1p63L - 0.5L, 0x1p63L, 0x1p63L + 2048, 0x1p64L - 1};

// The value is split to fit %a, which takes a double: leading is x rounded to double, and the
// remainder shows what that rounding changed.
static void show_quad(long double x) {
  double leading = x;
  printf(" %a+%a", leading, (double)(x - leading));
}

#define TO_REALS(T, n) \
  printf("%s %a %a", #T, (float)(T)n, (double)(T)n), show_quad((T)n), puts("")

#define TO_INTEGER(T, x, limit) \
  if (x < limit) printf(" %lx", (long)(T)x)
// No entry of reals is negative, so the upper limit alone keeps both x and -x in range of T;
// outside it the conversion is undefined. 127.999 as a signed char gives 7f and ffffffffffffff81.
#define TO_SIGNED(T, x, limit) \
  if (x < limit) printf(" %lx %lx", (long)(T)x, (long)(T)-x)
// Storing into R may round up to a limit: 256 - 0x1p-56 becomes 256 as a float, so its unsigned
// char step is skipped.
#define TO_INTEGERS(R, value)              \
  do {                                     \
    volatile R x = value;                  \
    TO_SIGNED(signed char, x, 0x1p7);      \
    TO_INTEGER(unsigned char, x, 0x1p8);   \
    TO_SIGNED(short, x, 0x1p15);           \
    TO_INTEGER(unsigned short, x, 0x1p16); \
    TO_SIGNED(int, x, 0x1p31);             \
    TO_INTEGER(unsigned, x, 0x1p32);       \
    TO_SIGNED(long, x, 0x1p63);            \
    TO_INTEGER(unsigned long, x, 0x1p64);  \
    puts("");                              \
  } while (0)

int main(void) {
  for (int i = 0; i < COUNT(integers); i++) {
    unsigned long n = integers[i];
    TO_REALS(signed char, n);
    TO_REALS(unsigned short, n);
    TO_REALS(int, n);
    TO_REALS(unsigned, n);
    TO_REALS(long, n);
    TO_REALS(unsigned long, n);
    printf("%ld %ld %ld %ld\n", (long)(short)(unsigned char)n, (long)(unsigned short)(signed char)n,
           (long)(unsigned)(short)n, (long)(int)(long)(char*)n);
  }
  for (int i = 0; i < COUNT(reals); i++) {
    TO_INTEGERS(float, reals[i]);
    TO_INTEGERS(double, reals[i]);
    TO_INTEGERS(long double, reals[i]);
  }
}
