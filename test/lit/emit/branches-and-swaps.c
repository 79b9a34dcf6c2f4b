// RUN: qx-clang -fsimdgen -O2 -S %s -o %t.s
// RUN: FileCheck %s < %t.s
// RUN: qx-clang -fsimdgen %t.s -o %t && qxsim --strict %t | FileCheck %s --check-prefix=ANSWER
#include <stdio.h>

// A byte swap of 32 bits reverses the lower half alone, one of 64 bits all eight bytes. A branch on a comparison with
// zero writes the 0 as its second operand.
// CHECK-LABEL: swap32:
// CHECK:       bswp %s0,%s0,1{{$}}
// CHECK-LABEL: swap64:
// CHECK:       bswp %s0,%s0,0{{$}}
// CHECK-LABEL: call_if_zero:
// CHECK:       breq.l %s0,0,.L
__attribute__((noinline)) unsigned swap32(unsigned x) { return __builtin_bswap32(x); }
__attribute__((noinline)) unsigned long swap64(unsigned long x) { return __builtin_bswap64(x); }
__attribute__((noinline)) void call_if_zero(long x) {
  if (x == 0) puts("zero");
}

// ANSWER: 78563412 807060504030201
// ANSWER-NEXT: zero
// ANSWER-NOT: zero
int main(void) {
  printf("%x %lx\n", swap32(0x12345678), swap64(0x0102030405060708));
  call_if_zero(0);
  call_if_zero(5);
  return 0;
}
