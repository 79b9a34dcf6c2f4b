// A routine that a call declares implicitly is declared at that call: the calling routine holds its declaration there,
// without parameters it could know, and the definition further on keeps its own place.
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qxc -g -O0 %s -o t.s 2>/dev/null && qx-clang -fsimdgen t.s -o t && %exits 3 qxsim --strict t
// RUN: llvm-dwarfdump-14 --debug-info t | FileCheck %s
// RUN: llvm-dwarfdump-14 --verify t | FileCheck %s --check-prefix=VERIFY
// RUN: readelf --debug-dump t 2>&1 >/dev/null | count 0
// VERIFY: No errors.

// CHECK:      DW_AT_name ("main")
// CHECK-NOT:  NULL
// CHECK:      DW_TAG_subprogram
// CHECK-NEXT:   DW_AT_external (true)
// CHECK-NEXT:   DW_AT_name ("later")
// CHECK-NEXT:   DW_AT_decl_file
// CHECK-NEXT:   DW_AT_decl_line ([[@LINE+17]])
// CHECK-NEXT:   DW_AT_decl_column (0x0a)
// CHECK:        DW_AT_declaration (true)
// CHECK-EMPTY:
// CHECK-NEXT:   DW_TAG_unspecified_parameters
// CHECK-EMPTY:
// CHECK-NEXT:   NULL
// CHECK-EMPTY:
// CHECK-NEXT: NULL
// CHECK:      DW_TAG_subprogram
// CHECK-NEXT:   DW_AT_external (true)
// CHECK-NEXT:   DW_AT_name ("later")
// CHECK-NEXT:   DW_AT_decl_file
// CHECK-NEXT:   DW_AT_decl_line ([[@LINE+7]])
// CHECK-NOT:    DW_AT_declaration
// CHECK:        DW_AT_low_pc
int main(void) {
  return later(3);
}

int later(int x) { return x; }
