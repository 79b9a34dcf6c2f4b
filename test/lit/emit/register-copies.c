// A copy between registers is written also where both of its ends were given one register.
// RUN: qx-clang -fsimdgen -O2 -S %s -o %t.s
// RUN: FileCheck %s < %t.s
// RUN: qx-clang -c %t.s -o %t.o

// CHECK: scale_add:
// CHECK: {{^}}	or	[[SAME:%s[0-9]+]],0,[[SAME]]{{$}}
void scale_add(double *restrict a, double *restrict b, int n) {
  for (int i = 0; i < n; i++) a[i] = b[i] * 2.0 + a[i];
}
