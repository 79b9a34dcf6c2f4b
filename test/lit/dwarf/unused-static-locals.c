// A static local that its routine's code never names, read only as a value or not at all, has its storage written
// after the routine, with the module's: it is described too, with its address, among the routine's variables. Where
// the storage is left out (at -O2) nothing is described.
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qxc -g -O0 %s -o t.s && qx-clang -fsimdgen t.s -o t && qxsim --strict t | FileCheck %s --check-prefix=OUT
// RUN: llvm-dwarfdump-14 --debug-info t > info.txt && readelf -x .data t >> info.txt && FileCheck %s < info.txt
// RUN: llvm-dwarfdump-14 --verify t | FileCheck %s --check-prefix=VERIFY
// RUN: readelf --debug-dump t 2>&1 >/dev/null | count 0
// RUN: qxc -g -O2 %s -o t2.s && qx-clang -fsimdgen t2.s -o t2 && qxsim --strict t2 | FileCheck %s --check-prefix=OUT
// RUN: llvm-dwarfdump-14 --debug-info t2 | FileCheck %s --check-prefix=OPTIMISED
// OUT: 10
// VERIFY: No errors.

// CHECK:      DW_AT_name ("main")
// CHECK-NOT:  NULL
// CHECK:      DW_TAG_variable
// CHECK-NEXT:   DW_AT_name ("before")
// CHECK:      DW_TAG_variable
// CHECK-NEXT:   DW_AT_name ("after")
// CHECK:      DW_TAG_variable
// CHECK-NEXT:   DW_AT_name ("limit")
// CHECK:        DW_AT_type ({{.*}} "const int")
// CHECK-NEXT:   DW_AT_location (DW_OP_addr 0x[[LIMIT:[0-9a-f]+]])
// CHECK:      DW_TAG_variable
// CHECK-NEXT:   DW_AT_name ("unused")
// CHECK:        DW_AT_location (DW_OP_addr 0x{{[0-9a-f]+}})
// CHECK-EMPTY:
// CHECK-NEXT:   NULL
// The storage at the first address holds both values.
// CHECK:      0x[[LIMIT]] 07000000 03000000

// OPTIMISED-NOT: DW_TAG_variable

#include <stdio.h>

int main(void) {
  static const int limit = 7;
  int before = 1;
  static const int unused = 3;
  int after = 2;
  printf("%d\n", limit + before + after);
  return 0;
}
