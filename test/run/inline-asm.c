// Extended assembly statements. The host computes the same in C.
#include <stdio.h>

#ifdef __x86_64__
#define ON_QX(statement, otherwise) otherwise
#else
#define ON_QX(statement, otherwise) statement
#endif

volatile long seed = 20;

int main(void) {
  long a = seed, b = seed + 3, sum, tied, wide, stored = 0, loaded, first, second, seven;
  int narrow;
  ON_QX(asm("adds.l %0,%1,%2" : "=r"(sum) : "r"(a), "r"(b) : "cc"), sum = a + b);
  // A constant asked for in a register is put in one, since the text may use it where only a register will do.
  ON_QX(asm("adds.l %0,%1,%2" : "=r"(seven) : "r"(a), "r"(7L)), seven = a + 7);
  // The input lives on after its register has become the output.
  ON_QX(asm("adds.l %0,%2,%0" : "=r"(tied) : "0"(a), "i"(-5)), tied = a - 5);
  ON_QX(asm("lea %0,%1@LO; and %0,%0,(32)0; lea.sl %0,%1@HI(,%0)" : "=r"(wide) : "n"(0x123456789abcL)), wide = 0x123456789abc);
  ON_QX(asm("st %2,%0; or %1,0,%2" : "=m"(stored), "=&r"(first) : "r"(b)), first = stored = b);
  ON_QX(asm("ld %0,%1; adds.l %0,1,%0" : "=r"(loaded) : "m"(stored)), loaded = stored + 1);
  ON_QX(asm("st %1,%0; adds.l %1,2,%1" : "=m"(stored), "+r"(loaded)), (stored = loaded, loaded += 2));
  // The upper half of the register holds junk.
  ON_QX(asm("or %0,0,%1" : "=r"(narrow) : "r"(wide)), narrow = wide);
  ON_QX(asm volatile("or %%s0,0,(0)0; or %%s20,0,(0)0; or %%s34,0,(0)0; or %0,7,(0)1 # costs $5"
                     : "=r"(second) : : "sx0", "sx20", "sx34", "vl", "v1", "memory"), second = 7);
  ON_QX(asm volatile("or %s63,0,%s63"), );
  printf("%ld %ld %ld %ld %lx %ld %ld %ld %ld %ld %ld\n", a, b, sum, tied, wide, stored, loaded, first, second,
         (long)narrow, seven);
  return 0;
}
