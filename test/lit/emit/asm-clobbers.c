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

// A preserved register that the routine has not written is saved again before a text that clobbers it, and the
// epilogue restores it.
// CHECK-LABEL: clobbers_a_preserved_register:
// CHECK:       # End of prologue
// CHECK:       st %s20,[[SAVE:-?[0-9]+]](,%fp)
// CHECK-NEXT:  #APP
// CHECK:       # Start of epilogue
// CHECK:       ld %s20,[[SAVE]](,%fp)
void clobbers_a_preserved_register(void) { __asm__ volatile("or %%s20,2,(0)1" ::: "s20"); }
