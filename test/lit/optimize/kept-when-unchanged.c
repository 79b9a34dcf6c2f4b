// A phase that finds nothing to change keeps the analyses for the phases after it: here strength reduction, the
// constant steps and the stored values of the loop phases. (The second round of copy propagation has work here: the
// loop's count is copied into its own temp.) Renaming that finds every temp one web keeps them too. Selects, which
// need the live temps only for a branch that they could replace, find them only then. The immediate dominators are
// found once, from the dominators.
// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -qP2OPT_show_dependent_invocations=true -o %t.s -x ir %t.ll 2>&1 | FileCheck %s
// RUN: simdgen -O2 -qP2OPT_verify_kept_analyses=true -o %t.s -x ir %t.ll

// CHECK: Invoking IL2_Expand_Intrinsic_Functions (opt/expand).
// CHECK: Invoking TREN_Rename_Temps (opt/expand).
// CHECK-NOT: [Lost DFO_Compute.]
// CHECK: Invoking DCR_Remove_Dead_Code (opt/expand).

// CHECK: Invoking IVS_Simplify_Induction_Variables (opt/expand).
// CHECK: Invoking LT_Compute (info).
// CHECK-NOT: Invoking LT_Compute
// CHECK: Invoking DCR_Remove_Assertions_Not_Derivations (opt/expand).

// CHECK: Invoking IVR_Optimization2 (opt/expand).
// CHECK: Invoking DCR_Remove_Dead_Code (opt/expand).
// CHECK: Invoking PEEPHOLE_Optimization15 (opt/expand).
// CHECK: Invoking TDU_Create_Tdefs_And_Tuses (info).
// CHECK-NOT: Invoking TDU_Create_Tdefs_And_Tuses
// CHECK: Invoking PEEPHOLE_Optimization16 (opt/expand).

// CHECK: Invoking VEC_Vectorize_Loops (opt/expand).
// CHECK: Invoking DOM_Compute (info).
// CHECK: Invoking DOM_Compute_Immediates (info).
// CHECK-NOT: Invoking DOM_Compute_Immediates
// CHECK: Invoking QLOOP_Compute (info).

// CHECK: Invoking SEL_Transform_Ifs_Into_Selects (opt/expand).
// CHECK-NOT: Invoking LT_Compute
// CHECK: Invoking IVR_Optimization3 (opt/expand).

// CHECK: Invoking PEEPHOLE_Optimization9 (opt/expand).
// CHECK: Invoking CPROP_Propagate_Copies (opt/expand).
// CHECK: Invoking DCR_Remove_Dead_Code (opt/expand).
long scaled(long* restrict a, const long* restrict b, int n, long k) {
  long s = 0;
  for (int i = 0; i < n; i++) {
    a[i] = b[i] * k;
    s += a[i];
  }
  return s;
}
