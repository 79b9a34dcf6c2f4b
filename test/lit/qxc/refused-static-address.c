// The address of an object is no constant for a static variable of a type that qxc refuses: the refusal is the
// message, and qxc stops with status 1.
// RUN: %exits 1 qxc -O0 %s -o %t.s 2>&1 | FileCheck %s

int array[4];
// CHECK: refused-static-address.c:[[@LINE+1]]:14: error: the type '_Atomic(int *)' is not supported
int* _Atomic pointer = array;

int main(void) { return 0; }
