// The address of an object is no constant for a static variable of a type that qxc refuses: the refusal is the
// message, and qxc stops with status 1.
// RUN: %exits 1 qxc -O0 %s -o %t.s 2>&1 | FileCheck %s

int array[4];
struct holder {
  int* p;
  char c;
};
// CHECK: refused-static-address.c:[[@LINE+1]]:23: error: the type '_Atomic(struct holder)' is not supported
_Atomic struct holder held = (struct holder){array};

int main(void) { return 0; }
