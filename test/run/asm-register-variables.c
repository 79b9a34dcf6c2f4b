// Variables bound to a named register, as operands of asm statements whose text names the register itself. The host
// computes the same in C.
#include <stdio.h>

#ifdef __qx__
#define ASM_OR(plain, ...) __asm__ volatile(__VA_ARGS__)
#define IN(name) __asm__(name)
#else
#define ASM_OR(plain, ...) plain
#define IN(name)
#endif
#define NOINLINE __attribute__((noinline))

NOINLINE long callee(long a, long b, long c, long d) { return a + 10 * b + 100 * c + 1000 * d; }

// Inputs, an input and output, and an output, each in its own register; one of the names is an alias.
NOINLINE long each_in_its_register(long a, long b) {
  register long r IN("sx20") = a;
  register long s IN("s21") = b;
  register long o IN("sx50");
  long sum;
  ASM_OR(sum = a + b, "adds.l %0,%%s20,%%s21" : "=r"(sum) : "r"(r), "r"(s));
  ASM_OR(r += sum, "adds.l %%s20,%%s20,%1" : "+r"(r) : "r"(sum));
  ASM_OR(o = 77, "lea %%s50,77" : "=r"(o));
  return r * 10000 + sum * 100 + o;
}

// A tie gives way to the variable's register, and one variable may be read twice.
NOINLINE long tied_and_repeated(long a) {
  register long r IN("sx22") = a;
  long y, z;
  ASM_OR(y = a + 1, "adds.l %0,0,%%s22\n\tlea %0,1(,%0)" : "=r"(y) : "0"(r));
  ASM_OR(z = a + a, "adds.l %0,%1,%2" : "=r"(z) : "r"(r), "r"(r));
  return y * 1000 + z;
}

// The register holds the value at the statement, not all along: calls come between, and an argument register is used.
NOINLINE long across_calls(long a) {
  register long r IN("sx25") = a;
  long first = callee(a, 1, 2, 3), second;
  ASM_OR(second = a - 1, "lea %0,-1(,%%s25)" : "=r"(second) : "r"(r));
  register long argument IN("sx3") = first;
  long third;
  ASM_OR(third = first, "or %0,0,%%s3" : "=r"(third) : "r"(argument));
  return callee(second, 1, 0, 0) + third;
}

// Argument registers, register 0 and a preserved register, each holding its variable on both sides of calls; and
// constants, which the register must hold all the same.
NOINLINE long around_calls(long a, long b) {
  register long arg IN("sx2") = a;
  register long kept IN("sx19") = b;
  register long first IN("sx0") = a + b;
  register long five IN("sx26") = 5;
  long x, y;
  ASM_OR(x = a + b, "adds.l %0,%%s2,%%s19" : "=r"(x) : "r"(arg), "r"(kept));
  long c = callee(arg, kept, x, 1);
  long d = callee(kept, arg, 3, c);
  ASM_OR(first += 1, "lea %%s0,1(,%%s0)" : "+r"(first));
  ASM_OR(y = 6, "lea %0,1(,%%s26)" : "=r"(y) : "r"(five));
  return c + d + arg * kept + first * y;
}

// Floating-point values, narrow integers and pointers fit in a scalar register too.
NOINLINE double other_types(double x, int n, const long* p) {
  register double d IN("sx30") = x;
  register int i IN("sx40") = n;
  register const long* q IN("sx41") = p;
  double twice;
  long next, counted;
  ASM_OR(twice = x + x, "fadd.d %0,%%s30,%%s30" : "=r"(twice) : "r"(d));
  ASM_OR(counted = n + 1, "adds.w.sx %0,1,%%s40" : "=r"(counted) : "r"(i));
  ASM_OR(next = p[1], "ld %0,8(,%%s41)" : "=r"(next) : "r"(q), "m"(*(const long(*)[2])p));
  return twice + counted * 10 + next * 100;
}

// A loop that the vectoriser takes, summing into a register variable that an asm statement reads afterwards.
NOINLINE long summed_in_a_loop(const long* x, int n) {
  register long sum IN("sx27") = 0;
  for (int k = 0; k < n; k++) sum += x[k];
  long twice;
  ASM_OR(twice = sum * 2, "adds.l %0,%%s27,%%s27" : "=r"(twice) : "r"(sum));
  return twice;
}

// Two variables in one register, both live: each is there at its own statement, and neither is lost to the other.
NOINLINE long one_register_for_two(long a, long b) {
  register long r IN("sx20") = a;
  register long s IN("sx20") = b;
  long x, y;
  ASM_OR(x = a, "or %0,0,%%s20" : "=r"(x) : "r"(r));
  ASM_OR(y = b, "or %0,0,%%s20" : "=r"(y) : "r"(s));
  ASM_OR(r += 2, "lea %%s20,2(,%%s20)" : "+r"(r));
  return ((r * 10 + s) * 10 + x) * 10 + y;
}

// A register variable in a loop body, each time loaded afresh.
NOINLINE long in_a_loop(const long* x, int n) {
  long total = 0;
  for (int k = 0; k < n; k++) {
    register long acc IN("sx33") = total;
    ASM_OR(acc += x[k], "adds.l %%s33,%%s33,%1" : "+r"(acc) : "r"(x[k]));
    total = acc * 2;
  }
  return total;
}

int main(void) {
  volatile long one = 1;
  static const long numbers[] = {3, 5, 7, 11, 13};
  static long many[600];
  for (int k = 0; k < 600; k++) many[k] = k * one;
  printf("%ld %ld %ld\n", each_in_its_register(one + 2, one + 3), tied_and_repeated(one + 40), across_calls(one + 8));
  printf("%g %ld %ld %ld\n", other_types(1.25, (int)one + 4, numbers), in_a_loop(numbers, 5),
         one_register_for_two(one, one + 1), around_calls(one + 1, one + 4));
  printf("%ld\n", summed_in_a_loop(many, 600));
  return 0;
}
