// An integer input tied to a wider register output: the output holds the input's bits zero-extended, whatever the
// input's signedness, and a wider input gives the output its low bits.
#include <stdio.h>

#define TIED_ROUTINE(name, Out, In)          \
  __attribute__((noinline)) Out name(In c) { \
    Out o;                                   \
    __asm__("" : "=r"(o) : "0"(c));          \
    return o;                                \
  }

TIED_ROUTINE(int_from_signed_char, int, signed char)
TIED_ROUTINE(int_from_unsigned_char, int, unsigned char)
TIED_ROUTINE(long_from_short, long, short)
TIED_ROUTINE(int_from_unsigned_short, int, unsigned short)
TIED_ROUTINE(long_from_int, long, int)
TIED_ROUTINE(unsigned_from_signed_char, unsigned, signed char)
TIED_ROUTINE(int_from_long, int, long)

int main(void) {
  printf("%d %d %d %d\n", int_from_signed_char(-1), int_from_signed_char(5), int_from_unsigned_char(200),
         int_from_unsigned_char(255));
  printf("%ld %ld %d\n", long_from_short(-2), long_from_short(300), int_from_unsigned_short(0xffff));
  printf("%ld %ld %u\n", long_from_int(-1), long_from_int(7), unsigned_from_signed_char(-128));
  printf("%d %d\n", int_from_long(-1L), int_from_long(0x123456789L));
  return 0;
}
