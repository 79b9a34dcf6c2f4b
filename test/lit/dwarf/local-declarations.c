// A routine or an extern variable declared inside a body is described in the routine that declares it, a routine with
// the types of its parameters, once however often the body declares it.
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qxc -g -O0 %s -o t.s && qx-clang -fsimdgen t.s -o t && qxsim t | FileCheck %s --check-prefix=OUT
// RUN: llvm-dwarfdump-14 --debug-info t | FileCheck %s
// RUN: llvm-dwarfdump-14 --verify t | FileCheck %s --check-prefix=VERIFY
// OUT: 111 3
// VERIFY: No errors.

// CHECK:      DW_AT_name ("total")
// CHECK-NOT:  DW_TAG
// CHECK:      DW_TAG_formal_parameter
// CHECK:      DW_TAG_variable
// CHECK-NEXT:   DW_AT_name ("scale")
// CHECK-NOT:  DW_TAG
// CHECK:        DW_AT_external (true)
// CHECK-NEXT:   DW_AT_declaration (true)
// CHECK:      DW_TAG_subprogram
// CHECK-NEXT:   DW_AT_external (true)
// CHECK-NEXT:   DW_AT_name ("helper")
// CHECK:        DW_AT_declaration (true)
// CHECK-NOT:  DW_TAG
// CHECK:      DW_TAG_formal_parameter
// CHECK-NEXT:   DW_AT_type ({{.*}} "int")
// CHECK:      DW_TAG_formal_parameter
// CHECK-NEXT:   DW_AT_type ({{.*}} "char")
// CHECK:      NULL
// CHECK-NOT:  DW_AT_name ("helper")
// CHECK:      DW_TAG_subprogram
// CHECK-NEXT:   DW_AT_external (true)
// CHECK-NEXT:   DW_AT_name ("old_style")
// CHECK:        DW_AT_declaration (true)
// CHECK-NOT:  DW_TAG
// CHECK:      DW_TAG_unspecified_parameters
// CHECK:      DW_AT_name ("helper")
// CHECK-NOT:  DW_AT_declaration
// CHECK:      DW_AT_low_pc

#include <stdio.h>

int total(int a, int b) {
  extern int scale;
  extern int helper(int, char);
  int r = a + b;
  extern int helper(int, char), old_style();
  return r + helper(1, 'c') + old_style() * scale;
}

int scale = 1;

int helper(int x, char c) { return x + c; }
int old_style() { return 8; }

int main(void) {
  printf("%d %d\n", total(1, 2), 3);
  return 0;
}
