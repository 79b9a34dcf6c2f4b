// An input tied to a register output of another type: the output holds the input as its own type would, bits for
// bits between a floating value and an integer of its size, extended between integers. The host's back end takes no
// tie between a floating value and an integer, so its build reads the bits through memory instead. qxc takes ties by
// a rule of its own, so the program is C++.
#include <cstdio>
#include <cstring>

#define TIED(out, in) __asm__("" : "=r"(out) : "0"(in))
#ifdef __qx__
#define TIED_BITS(out, in) TIED(out, in)
#else
#define TIED_BITS(out, in)               \
  do {                                   \
    __typeof__(in) given = (in);         \
    memcpy(&(out), &given, sizeof(out)); \
  } while (0)
#endif

// One routine for each pair of types, so that the tie is made at run time.
#define TIED_ROUTINE(name, Out, In, tie)     \
  __attribute__((noinline)) Out name(In c) { \
    Out o;                                   \
    tie(o, c);                               \
    return o;                                \
  }

TIED_ROUTINE(from_signed_char, int, signed char, TIED)
TIED_ROUTINE(from_unsigned_char, int, unsigned char, TIED)
TIED_ROUTINE(from_int, long, int, TIED)
TIED_ROUTINE(from_long, int, long, TIED)
TIED_ROUTINE(char_from_long, signed char, long, TIED)
TIED_ROUTINE(from_unsigned_short, short, unsigned short, TIED)
TIED_ROUTINE(from_pointer, long, int*, TIED)
TIED_ROUTINE(from_float, unsigned, float, TIED_BITS)
TIED_ROUTINE(float_from, float, unsigned, TIED_BITS)
TIED_ROUTINE(from_double, long, double, TIED_BITS)
TIED_ROUTINE(double_from, double, long, TIED_BITS)

int x;
int main(void) {
  printf("%d %d %d %d\n", from_signed_char(-1), from_signed_char(5), from_unsigned_char(200), from_unsigned_char(255));
  printf("%ld %ld %d %d\n", from_int(-1), from_int(7), from_long(-1L), from_long(0x123456789L));
  printf("%d %d %d\n", char_from_long(-1L), char_from_long(0x1ff), from_unsigned_short(0xffff));
  printf("%d\n", from_pointer(&x) == (long)&x);
  printf("%x %x %g %g\n", from_float(1.5f), from_float(-0.0f), float_from(0x3fc00000u), float_from(0xc0490fdbu));
  printf("%lx %g\n", from_double(2.0), double_from(0x4000000000000000L));
  return 0;
}
