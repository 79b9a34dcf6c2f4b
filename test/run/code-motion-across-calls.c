// Code that the settings let move above and below calls and branches. A constant that feeds the second of two
// calls, or the return after one, wants the register that the first call reads or destroys.
// QX-FLAGS: -msimdgen-options -qP3OPT_allow_move_above_call=true -msimdgen-options -qP3OPT_allow_move_below_call=true
// QX-FLAGS: -msimdgen-options -qP3OPT_allow_move_above_if=true -msimdgen-options -qP3OPT_allow_move_below_if=true
// QX-FLAGS: -msimdgen-options -qP3OPT_allow_motion_below_splits=true
// QX-FLAGS: -msimdgen-options -qP3OPT_allow_motion_below_loop_exits=true
// QX-FLAGS: -msimdgen-options -qP3OPT_allow_dismissable_loads=true
#include <stdio.h>

#define APART __attribute__((noinline))

volatile long seen;

APART void note(long x) { seen = seen * 10 + x; }

APART int constant_after_call(void) {
  note(1);
  return 0;
}

APART double halve(double x) { return x / 2; }

APART double pair(double a, double b) { return a * 100 + b; }

APART double constants_into_calls(void) { return pair(halve(-2.5), halve(3.0)); }

APART long counted(long n) {
  long sum = 0;
  for (long i = 0; i < n; i++) {
    if (i % 3 == 0) note(i % 10);
    sum += i * 7;
  }
  return sum;
}

int main(void) {
  printf("%d %ld\n", constant_after_call(), seen);
  printf("%g\n", constants_into_calls());
  printf("%ld %ld\n", counted(10), seen);
  return 0;
}
