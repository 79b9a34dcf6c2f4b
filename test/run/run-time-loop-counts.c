// Loops whose count is known only at run time: a signed counter from far below zero, whose distance to the limit
// plus a step leaves the type while the count fits it; an unsigned counter that wraps round to its limit; loops that
// no guard in front keeps from running once; counters that go down.
#include <limits.h>
#include <stdio.h>

#define NOINLINE __attribute__((noinline))

long out[4096];
unsigned long sum;

NOINLINE void clear(void) {
  for (int i = 0; i < 4096; i++) out[i] = -1;
}

NOINLINE void record(void) {
  for (int i = 0; i < 4096; i++) sum = sum * 31 + (unsigned long)out[i];
}

NOINLINE void int_steps(int from, int to, int step) {
  int k = 0;
  for (int i = from; i < to; i += step) out[k++] = i;
}

NOINLINE void int_steps_up_to(int from, int to, int step) {
  int k = 0;
  for (int i = from; i <= to; i += step) out[k++] = i;
}

NOINLINE void unsigned_steps(unsigned from, unsigned to, unsigned step) {
  int k = 0;
  for (unsigned i = from; i < to; i += step) out[k++] = i;
}

NOINLINE void long_steps(long from, long to, long step) {
  int k = 0;
  for (long i = from; i < to; i += step) out[k++] = i;
}

NOINLINE void unsigned_long_steps(unsigned long from, unsigned long to, unsigned long step) {
  int k = 0;
  for (unsigned long i = from; i < to; i += step) out[k++] = (long)(i >> 40);
}

NOINLINE void down(int from, int to, int step) {
  int k = 0;
  for (int i = from; i > to; i -= step) out[k++] = i;
}

NOINLINE void down_to(long from, long to) {
  int k = 0;
  for (long i = from; i >= to; i--) out[k++] = i;
}

NOINLINE void not_equal_down(int from, int to) {
  int k = 0;
  for (int i = from; i != to; i += -1) out[k++] = i;
}

// Wraps round to its limit.
NOINLINE void wrapping_to(unsigned from, unsigned to) {
  int k = 0;
  for (unsigned i = from; i != to; i++) out[k++] = i;
}

// Runs once whatever the limit.
NOINLINE void do_while(int from, int to, int step) {
  int k = 0, i = from;
  do out[k++] = i; while ((i += step) < to);
}

NOINLINE void do_while_unsigned(unsigned from, unsigned to) {
  int k = 0;
  unsigned i = from;
  do out[k++] = i; while (++i < to);
}

struct range {
  int from, to, step;
};

int main(void) {
  const struct range up[] = {{0, 1000, 1}, {5, 1000, 3}, {-7, 1, 2}, {-(1 << 30), 1 << 30, 1 << 20}, {3, 2, 1}, {0, 1, 7}};
  for (unsigned i = 0; i < sizeof up / sizeof *up; i++) {
    clear(), int_steps(up[i].from, up[i].to, up[i].step), record();
    clear(), int_steps_up_to(up[i].from, up[i].to, up[i].step), record();
    clear(), down(up[i].to, up[i].from, up[i].step), record();
    clear(), do_while(up[i].from, up[i].to, up[i].step), record();
  }
  clear(), int_steps_up_to(INT_MAX - 3000, INT_MAX - 1, 1), record();
  clear(), do_while(10, 3, 1), record();
  clear(), unsigned_steps(7, 4000, 2), record();
  clear(), unsigned_steps(10, 2000, 1), record();
  clear(), long_steps(LONG_MIN + 5, LONG_MAX - (1L << 53), 1L << 53), record();
  clear(), long_steps(-100, 900, 3), record();
  clear(), unsigned_long_steps(5, 3000, 2), record();
  clear(), down_to(1000, -5), record();
  clear(), down_to(7, 7), record();
  clear(), not_equal_down(1000, 3), record();
  clear(), wrapping_to(4294967293u, 0u), record();
  clear(), wrapping_to(4294967280u, 700u), record();
  clear(), do_while_unsigned(9, 3), record();
  clear(), do_while_unsigned(3, 900), record();
  printf("%lu\n", sum);
  return 0;
}
