// Only the declared width of an argument is read. qxc writes a bool argument that goes in memory as its byte alone,
// and the rest of the slot keeps what the stack held; a function that qx-clang compiles reads no more than the byte.
// RUN: qxc -O2 -DCALLER %s -o %t-caller.s
// RUN: qx-clang -fsimdgen -O2 -c %s -o %t-callee.o
// RUN: qx-clang -fsimdgen %t-caller.s %t-callee.o -o %t
// RUN: qxsim %t | FileCheck %s
#include <stdio.h>

// The bools are the ninth and tenth arguments, past the eight that go in registers.
void show(long s0, long s1, long s2, long s3, long s4, long s5, long s6, long s7, _Bool yes, _Bool no);

#ifdef CALLER
int main(void) {
  volatile int one = 1;
  show(0, 1, 2, 3, 4, 5, 6, 7, one == 1, one == 2);
  return 0;
}
#else
__attribute__((noinline)) void show(long s0, long s1, long s2, long s3, long s4, long s5, long s6, long s7, _Bool yes,
                                    _Bool no) {
  // CHECK: 1 0 yes no
  printf("%d %d %s %s\n", yes, no, yes ? "yes" : "no", no ? "yes" : "no");
}
#endif
