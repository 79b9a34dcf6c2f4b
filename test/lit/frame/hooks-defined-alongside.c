// A file that defines its own hooks beside the routines that call them: clang instruments the routines and inlines
// the hooks into them, and simdgen must neither instrument them again nor make the hooks call themselves.
// RUN: qx-clang -fsimdgen -O2 -finstrument-functions %s -o %t && qxsim --strict %t | FileCheck %s

// CHECK: 28 7 6

#include <stdio.h>

int enters, exits;
__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* routine, void* site) { enters++; }
__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void* routine, void* site) { exits++; }

__attribute__((noinline)) int step(int x) {
  if (x > 3) return x * 2;
  return x + 1;
}

int main(void) {
  int sum = 0;
  for (int i = 0; i < 6; i++) sum += step(i);
  printf("%d %d %d\n", sum, enters, exits);
  return 0;
}
