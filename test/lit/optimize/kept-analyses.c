// A dead-code run that finds nothing to remove keeps the analyses, and the renaming after it takes the chains that
// are at hand rather than building them again.
// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -qP2OPT_show_dependent_invocations=true -o %t.s -x ir %t.ll 2>&1 | FileCheck %s

// CHECK: Invoking CPROP_Propagate_Copies (opt/expand).
// CHECK: Invoking DCR_Remove_Dead_Code (opt/expand).
// CHECK-NOT: Lost
// CHECK-NOT: Invoking TUSE_Compute_Reaching_Tuses
// CHECK: Invoking TREN_Rename_Temps (opt/expand).
long sum(const long* a, int n) {
  long s = 0;
  for (int i = 0; i < n; i++) s += a[i] * 3;
  return s;
}
