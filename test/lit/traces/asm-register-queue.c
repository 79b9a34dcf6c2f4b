// RUN: qx-clang -fsimdgen -O2 -S %s -o %t.s
// RUN: FileCheck %s < %t.s
// RUN: qx-clang -c %t.s -o %t.o

// The operands of asm statements take the scalar registers from the highest down: the inputs first, then the
// outputs. Every output turns the order by one, so the next statement, here in the next routine, starts two on.
// CHECK-LABEL: first:
// CHECK:       adds.l %s61,%s63,%s62
// CHECK-NEXT:  subs.l %s60,%s63,%s62
long first(long a, long b) {
  long y, z;
  __asm__("adds.l %0,%2,%3\n\tsubs.l %1,%2,%3" : "=r"(y), "=r"(z) : "r"(a), "r"(b));
  return y * z;
}

// CHECK-LABEL: second:
// CHECK:       adds.l %s60,%s61,%s61
long second(long a) {
  long y;
  __asm__("adds.l %0,%1,%1" : "=r"(y) : "r"(a));
  return y;
}
