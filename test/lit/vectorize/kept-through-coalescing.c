// Joining the temps that a loop's copies connect renames them, which changes what is live only in name: the live
// temps are mended in place, and the search for running values after it finds them at hand. Here the running value
// y and its next value are joined.
// RUN: qx-clang -fsimdgen -O2 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -qP2OPT_show_dependent_invocations=true -o %t.s -x ir %t.ll 2>&1 | FileCheck --strict-whitespace %s
// RUN: simdgen -O2 -qP2OPT_verify_kept_analyses=true -o %t.s -x ir %t.ll
// RUN: simdgen -O2 -mbasic-cg -qP2OPT_verify_kept_analyses=true -o %t.s -x ir %t.ll

// The live temps that the sinking of statements finds go with the edits it makes; the joining of copies finds them
// again and mends them, and they last until the dead-code pass that ends the normalisation.
// CHECK: ] Invoking LT_Compute (info).
// CHECK: ] [Lost LT_Compute.]
// CHECK: ] Invoking LT_Compute (info).
// CHECK-NOT: LT_Compute
// CHECK: ] Invoking DCR_Remove_Dead_Code (opt/expand).
long growth(const long* a, int n, long y) {
  for (int i = 1; i < n; i++)
    if (a[i] > y) y = a[i] - a[i - 1];
  return y;
}
