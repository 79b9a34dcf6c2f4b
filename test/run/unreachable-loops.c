// Loops that nothing enters: after a return, and behind a jump over them. A block of such a loop keeps a predecessor,
// its own back edge, and so lives on through the optimiser and the code generators, which must still give the answers
// of the code around it.
// THROUGH: qxc
#include <stdio.h>

#define NOINLINE __attribute__((noinline))

int counter;
volatile int limit = 10;

NOINLINE int sum_then_dead_loop(int n) {
  int s = 0;
  for (int i = 0; i < n; i++) s += i;
  return s;
  for (;;) {
    counter++;
    if (counter > limit) break;
  }
  return counter;
}

NOINLINE int jump_over_loop(int n) {
  goto out;
again:
  n++;
  if (n < 100) goto again;
out:
  return n * 2;
}

NOINLINE double dead_loop_between(double *a, int n) {
  double s = 0;
  int i = 0;
  goto body;
spin:
  s -= a[i];
  goto spin;
body:
  for (; i < n; i++) s += a[i] * a[i];
  return s;
}

int main(void) {
  double a[40];
  for (int i = 0; i < 40; i++) a[i] = i / 4.0;
  printf("%d %d %d %g %d\n", sum_then_dead_loop(10), jump_over_loop(3), jump_over_loop(-5), dead_loop_between(a, 40),
         counter);
  return 0;
}
