// A template that writes an operand with a modifier ("%c0") is refused under both code generators, rather than put
// into the output as it stands, where no assembler takes it. Registers named with one percent sign stay text.
// RUN: %exits 1 qxc -O2 -DCONSTANT %s -o %t.s 2>&1 | FileCheck %s --check-prefix=CONSTANT
// RUN: %exits 1 qxc -O0 -mbasic-cg -DNAMED %s -o %t.s 2>&1 | FileCheck %s --check-prefix=NAMED
// RUN: qxc -O2 %s -o %t.s && qxas %t.s -o %t.o && FileCheck %s --input-file=%t.s

// CONSTANT: Restriction: The asm template writes an operand with the modifier "c" ("%c0"), which is not supported.
// NAMED: Restriction: The asm template writes an operand with the modifier "n" ("%n1"), which is not supported.
#ifdef CONSTANT
int constant(int x) {
  __asm__ volatile(".long %c0" ::"i"(0x7fffffffffffffffLL));
  return x;
}
#endif
#ifdef NAMED
int named(int x) {
  int y;
  __asm__("adds.l %0,%n[x],%0" : "=r"(y) : [x] "i"(4));
  return y;
}
#endif

// CHECK-LABEL: registers:
// CHECK: or %s{{[0-9]+}},%s1,%s{{[0-9]+}}
int registers(int x) {
  int y;
  __asm__("or %0,%s1,%1" : "=r"(y) : "r"(x));
  return y;
}
