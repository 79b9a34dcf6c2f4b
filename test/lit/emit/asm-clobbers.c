// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -mbasic-cg -S %s -o %t.s
// RUN: FileCheck %s < %t.s
// RUN: qx-clang -c %t.s -o %t.o

// A value that lives through an asm statement in a register that the statement clobbers is stored before the text and
// back in that register right after it, so the next value does not take the register. A run of percent signs stands
// for one.
// CHECK:      mulu.l %s63,
// CHECK:      st %s63,[[SLOT:-?[0-9]+]](,%fp) # spill
// CHECK-NEXT: #APP
// CHECK-NEXT: or %s63,1,(0)1 # %x{{$}}
// CHECK-NEXT: #NO_APP
// CHECK-NEXT: ld %s63,[[SLOT]](,%fp) # restore
// CHECK:      subu.l [[Y:%s[0-9]+]],
// CHECK-NOT:  %s63,
// CHECK:      mulu.l {{%s[0-9]+}},%s63,[[Y]]
long keeps_its_register(long a, long b) {
  long x = a * b;
  __asm__ volatile("or %%s63,1,(0)1 # %%%%x" ::: "s63");
  long y = a - b;
  return x * y + a;
}
