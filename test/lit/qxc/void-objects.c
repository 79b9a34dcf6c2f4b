// GNU C lets a program declare an object of type void and take its address: the address is the object's, at each
// level, in code and in static data, whether the void is qualified or not.
// RUN: qxc -O0 %s -o %t0.s && qx-clang -fsimdgen %t0.s -o %t0 && qxsim %t0 | FileCheck %s
// RUN: qxc -O0 -mbasic-cg %s -o %t1.s && qx-clang -fsimdgen %t1.s -o %t1 && qxsim %t1 | FileCheck %s
// RUN: qxc -O2 %s -o %t2.s && qx-clang -fsimdgen %t2.s -o %t2 && qxsim %t2 | FileCheck %s
// CHECK: 1 1 1 1 1 42
#include <stdio.h>

int store = 42;
extern void v __asm__("store");
extern const void cv __asm__("store");
void* in_data = &v;
const void* const_in_data = &cv;

__attribute__((noinline)) void* address(void) { return &v; }
__attribute__((noinline)) const void* const_address(void) { return &cv; }
__attribute__((noinline)) void* through(void* p) { return &*p; }

struct S {
  int s;
};

__attribute__((noinline)) int member(void) {
  extern void v __asm__("store");
  struct S* b = (struct S*)&v;
  return b->s;
}

int main(void) {
  printf("%d %d %d %d %d %d\n", address() == (void*)&store, const_address() == (void*)&store, in_data == &v,
         const_in_data == &cv, through(&store) == (void*)&store, member());
  return 0;
}
