// Branching by the sign of a difference, an unsigned 32-bit comparison subtracts in 64 bits into a 32-bit order, which
// the checks of the machine-level IL accept.
// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -qP2OPT_branch_on_condition_relative=F %s -o %t
// RUN: qxsim %t | FileCheck %s
// CHECK: 0 1 0 1 1 0
// CHECK: 1 0 1 0 0 1

int printf(const char*, ...);

int taken;
__attribute__((noinline)) void take(void) { taken = 1; }

__attribute__((noinline)) int below(unsigned x, unsigned y) {
  taken = 0;
  if (x < y) take();
  return taken;
}

__attribute__((noinline)) int above(unsigned x, unsigned y) {
  taken = 0;
  if (x > y) take();
  return taken;
}

int main(void) {
  const unsigned high = 0x80000000u, top = 0xffffffffu;
  printf("%d %d %d %d %d %d\n", below(high, 1), below(1, high), below(top, high), below(high, top), below(0, top),
         below(top, 0));
  printf("%d %d %d %d %d %d\n", above(high, 1), above(1, high), above(top, high), above(high, top), above(0, top),
         above(top, 0));
}
