// RUN: qx-clang -fsimdgen -O0 -msimdgen-options -traceback -S %s -o %t.s
// RUN: FileCheck %s --check-prefix=LINES --implicit-check-not=.Ltb --implicit-check-not=.trace < %t.s
// RUN: qx-clang -fsimdgen -O0 -msimdgen-options -traceback=verbose -S %s -o %t.s
// RUN: FileCheck %s < %t.s
// RUN: qx-clang -fsimdgen %t.s -o %t && %exits 7 qxsim %t

// LINES: .loc

int seven(void) {
  // CHECK:      .loc [[FILE:[0-9]+]] [[#LINE:@LINE+2]] 0
  // CHECK-NEXT: .Ltb.seven.[[LABEL:[0-9]+]]:
  return 7;
}
// CHECK: .L_1.EoE:

// CHECK: .Ltb.main.0:
int main(void) { return seven(); }

// CHECK:      .section .trace,"a"
// CHECK-NEXT: .Ltb.seven.s:
// CHECK-NEXT: .long seven
// CHECK-NEXT: .long .L_1.EoE
// CHECK-NEXT: .long .Ltb.seven.e-.Ltb.seven.s
// CHECK:      .long .Ltb.seven.[[LABEL]]-seven
// CHECK-NEXT: .int [[FILE]]
// CHECK-NEXT: .int [[#LINE]]
// CHECK:      .int 5
// CHECK-NEXT: .asciz "seven"
// CHECK-NEXT: .balign 8
// CHECK:      .asciz "{{.*}}traceback.c"
// CHECK:      .Ltb.seven.e:
// CHECK-NEXT: .Ltb.main.s:
// CHECK-NEXT: .long main
// CHECK-NEXT: .long .L_2.EoE
