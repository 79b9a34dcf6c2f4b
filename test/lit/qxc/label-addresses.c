// Computed gotos to the addresses of labels, kept in static tables, in variables and in the code. Only qxc compiles
// them, at each level.
// RUN: qxc -O0 %s -o %t0.s && qx-clang -fsimdgen %t0.s -o %t0 && qxsim %t0 | FileCheck %s
// RUN: qxc -O2 %s -o %t2.s 2>/dev/null && qx-clang -fsimdgen %t2.s -o %t2 && qxsim %t2 | FileCheck %s
// CHECK: 9 10 11
#include <stdio.h>

__attribute__((noinline)) static int interpret(const char* program) {
  static const void* const actions[] = {&&add, &&twice, &&stop};
  int value = 0;
  const void* next = &&step;
  goto *next;
add:
  value += 3;
  goto step;
twice:
  value *= 2;
step:
  next = actions[*program++ - '0'];
  goto *next;
stop:
  return value;
}

// The table's initial value is data, made before the labels that it names.
__attribute__((noinline)) static int pick(int which) {
  void* targets[] = {&&zero, &&one};
  goto *targets[which];
zero:
  return 10;
one:
  return 11;
}

int main(void) {
  printf("%d %d %d\n", interpret("0102"), pick(0), pick(1));
  return 0;
}
