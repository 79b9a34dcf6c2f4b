// The operands and clobbers of asm statements. The host computes the same in C.
#include <stdio.h>

#ifdef __qx__
#define ASM_OR(plain, ...) __asm__ volatile(__VA_ARGS__)
#else
// The host keeps only the first argument, which may be empty. One that holds a comma needs its own
// parentheses, or the part after the comma is dropped with the asm operands.
#define ASM_OR(plain, ...) plain
#endif
#define NOINLINE __attribute__((noinline))

// The text overwrites the register that x came in, yet x is read afterwards, so it needs a copy
// elsewhere: 1 gives 6001.
NOINLINE long tied_input_survives(long x) {
  long y;
  ASM_OR(y = x + 5, "adds.l %0,5,%0" : "=r"(y) : "0"(x));
  return y * 1000 + x;
}

NOINLINE long second_output_tied(long a, long b) {
  long first;
  // The first instruction writes %0 before the others read %1 and %2. Without the & in "=&r",
  // first could share a register with a, and the 7 would replace it.
  ASM_OR((first = 7, b += a + 7), "or %0,7,(0)1\n\tadds.l %1,%1,%2\n\tadds.l %1,%1,%0" : "=&r"(first), "+r"(b) : "r"(a));
  return first * 1000 + b;
}

// The text fills each listed register with -1, so any value kept there across the statement would
// be lost.
NOINLINE long clobbered(long a, long b) {
  return a * 3 + b * 5 * ({
    ASM_OR(a -= b, "lea %%s63,-1; lea %%s62,-1; lea %%s61,-1; lea %%s0,-1; lea %%s20,-1; subs.l %0,%0,%1"
           : "+r"(a) : "r"(b) : "s63", "s62", "s61", "s0", "s20", "cc");
    a;
  });
}

NOINLINE long immediates(void) {
  long wide, small;
  // The constant is built in halves: the low one is loaded, the mask clears the bits above it, and
  // the high one is added on top.
  ASM_OR(wide = 0x123456789abcdef0, "lea %0,%1@LO; and %0,%0,(32)0; lea.sl %0,%1@HI(,%0)"
         : "=r"(wide) : "i"(0x123456789abcdef0));
  ASM_OR(small = -3 + 100, "adds.l %0,%1,%2" : "=r"(small) : "i"(-3), "r"(100L));
  return wide + small;
}

NOINLINE long in_memory(long x) {
  long from = x, to = 0, scratch;
  // scratch is written before the last instruction uses the address of to, so it must not share a
  // register with that address.
  ASM_OR(to = from * 2, "ld %1,%2; adds.l %1,%1,%1; st %1,%0" : "=m"(to), "=&r"(scratch) : "m"(from));
  return to;
}

NOINLINE long eleven_operands(long x) {
  long y;
  // %10 must be read as operand ten, not as %1 and a zero: 1 gives 2 - 11 = -9.
  ASM_OR(y = x + 1 - (x + 10), "subs.l %0,%1,%10" : "=r"(y)
         : "r"(x + 1), "r"(x + 2), "r"(x + 3), "r"(x + 4), "r"(x + 5), "r"(x + 6), "r"(x + 7), "r"(x + 8), "r"(x + 9),
           "r"(x + 10));
  return y;
}

// "g" lets the operand be in memory: a tied input is put there first, and "+g" keeps the value it had.
NOINLINE long tied_in_memory(long x) {
  long y = -1, z = x * 2;
  ASM_OR(y = x + 3, "" : "=g"(y) : "0"(x + 3));
  ASM_OR(, "" : "+g"(z));
  ASM_OR(, "" : "+g"(z) : : "memory");
  return y * 100 + z;
}

int main(void) {
  volatile long one = 1;
  ASM_OR(, "nop");
  printf("%ld %ld %ld\n", tied_input_survives(one), second_output_tied(one, 20), clobbered(one + 10, 4));
  printf("%lx %ld %ld\n", immediates(), in_memory(one + 20), eleven_operands(one));
  printf("%ld\n", tied_in_memory(one + 6));
}
