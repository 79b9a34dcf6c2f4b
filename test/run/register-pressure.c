// More live values than registers, across branches and calls. The simulator checks the preserved registers itself.
#include <stdio.h>

// The left operand of each sum waits while the right one is computed.
#define NEST4(v, i, rest) (v[i] * 3 - (v[i + 1] * 5 + (v[i + 2] * 7 - (v[i + 3] * 9 + (rest)))))
#define NEST16(v, i, rest) NEST4(v, i, NEST4(v, i + 4, NEST4(v, i + 8, NEST4(v, i + 12, rest))))
#define NEST64(v, rest) NEST16(v, 0, NEST16(v, 16, NEST16(v, 32, NEST16(v, 48, rest))))
#define NOINLINE __attribute__((noinline))

long longs[64];
long double quads[64];
volatile int yes = 1;

NOINLINE long twice(long x) { return 2 * x; }
NOINLINE long across_call(long x) { return NEST64(longs, twice(x)); }
NOINLINE long across_branch(long x) { return NEST64(longs, x > 0 ? twice(x) : x - 1); }
NOINLINE long double pairs(void) { return NEST16(quads, 0, NEST16(longs, 5, NEST16(quads, 16, twice(3)))); }

// The first return comes early in the text, but runs after the loop has used the preserved registers.
NOINLINE long early_return(int n) {
  long sum = 0;
  for (;;) {
    if (n == 0) return sum;
    if (n == 100) return -1;
    sum += NEST64(longs, n--);
  }
}

NOINLINE long weigh(long a, long b, long c, long d, long e, long f, long g, long h) {
  return a + 2 * b + 3 * c + 5 * d + 7 * e + 11 * f + 13 * g + 17 * h;
}

// Every argument register is the source of another, and the callee's address arrives in one of them.
NOINLINE long permute(long a, long b, long c, long d, long e, long f, long g, __typeof__(weigh) *callee) {
  return callee(g, a, b, b, f, e, c, d) + a;
}

int main(void) {
  for (int i = 0; i < 64; i++) quads[i] = (longs[i] = i * i - 40) / 4.0L;
  printf("%ld %ld %ld\n", across_call(yes), across_branch(yes), across_branch(-yes));
  printf("%.2Lf\n", pairs());
  printf("%ld\n", NEST16(longs, 0, early_return(3 * yes)));
  printf("%ld\n", permute(yes, 2, 3, 4, 5, 6, 7, weigh));
}
