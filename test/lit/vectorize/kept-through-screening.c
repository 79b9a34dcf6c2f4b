// The screening of loops copies each accumulated temp in its loop's pre-header, and gives the copies the records of
// definitions and uses that a build would give them, so that the index search after it finds them at hand. The block
// order that the vectoriser chooses is here the one that the dominators and the loop nest were built on, so they stay
// too; only the live temps, which know nothing of the copies, go. Building the records again after the screening finds
// them the same: the sum's copy before the inner loop is reached by the sum's first value and by the inner loop's own
// sums, along the outer loop. The counters are longs: an int counter's exit conversion would be supplied again at
// the top of its loop before the vectoriser, and the flow infos built anew.
// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -qP2OPT_show_dependent_invocations=true -o %t.s -x ir %t.ll 2>&1 | FileCheck %s
// RUN: simdgen -O2 -qP2OPT_verify_kept_analyses=true -o %t.s -x ir %t.ll
// RUN: simdgen -O3 -mvector-packed -qP2OPT_verify_kept_analyses=true -o %t.s -x ir %t.ll
// RUN: simdgen -O2 -mbasic-cg -qP2OPT_verify_kept_analyses=true -o %t.s -x ir %t.ll

// CHECK: Invoking VEC_Vectorize_Loops (opt/expand).
// CHECK-NOT: {{Lost|Invoking}}
// CHECK: Invoking DOM_Compute_Immediates (info).
// CHECK-NOT: {{Lost|Invoking}}
// CHECK: [Lost LT_Compute.]
// CHECK-NOT: {{Lost|Invoking}}
// CHECK: Invoking DOM_Reachable_Compute (info).
// CHECK-NOT: {{Lost|Invoking}}
// CHECK: Invoking DERIVOP_Insert_Fences (opt/expand).
long nest(long* a, const long* b, long n, long m, long k) {
  long s = 0;
  for (long j = 0; j < m; j++) {
    long t = k;
    for (long i = 0; i < n; i++) {
      a[i] += b[i] * t;
      s += a[i];
    }
    k += 2;
  }
  return s + k;
}
