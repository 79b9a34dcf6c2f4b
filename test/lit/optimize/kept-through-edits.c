// Copy propagation and invariant motion edit the definitions and uses to match what they change, and the phases after
// them take those records as they are; building them again after every phase finds them the same. Dead-code removal
// takes those of copy propagation and drops them. Fences come and go with the records dropped, and the derivations and
// the phase after the removal build them again.
// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -qP2OPT_show_dependent_invocations=true -o %t.s -x ir %t.ll 2>&1 | FileCheck %s
// RUN: simdgen -O2 -qP2OPT_verify_kept_analyses=true -o %t.s -x ir %t.ll
// RUN: simdgen -O3 -mvector-packed -qP2OPT_verify_kept_analyses=true -o %t.s -x ir %t.ll

// CHECK: Invoking CPROP_Propagate_Copies (opt/expand).
// CHECK: Invoking DCR_Remove_Dead_Code (opt/expand).
// CHECK-NOT: Invoking TDU_Create_Tdefs_And_Tuses
// CHECK: [Lost TDEF_Compute_Reaching_Tdefs.]
// CHECK: Invoking TREN_Rename_Temps (opt/expand).

// CHECK: Invoking AAG_Generate_Assertions (opt/expand).
// CHECK: Invoking DERIVOP_Insert_Fences (opt/expand).
// CHECK: Invoking TDU_Create_Tdefs_And_Tuses (info).
// CHECK: Invoking DERIVOP_Remove_Fences (opt/expand).
// CHECK: [Lost TDU_Create_Tdefs_And_Tuses.]
// CHECK: Invoking LIM_Move_Loop_Invariants (opt/expand).
// CHECK: Invoking TDU_Create_Tdefs_And_Tuses (info).
// CHECK-NOT: Invoking TDU_Create_Tdefs_And_Tuses
// CHECK: Invoking IVR_Optimization1 (opt/expand).

// The records that the motion kept go when the fences come again, and the derivations build them with the fences.
// CHECK: Invoking LIM_Move_Loop_Invariants (opt/expand).
// CHECK: Invoking DERIVOP_Insert_Fences (opt/expand).
// CHECK: [Lost TDU_Create_Tdefs_And_Tuses.]
// CHECK: Invoking DERIV_Compute (opt/expand).
// CHECK: Invoking TDU_Create_Tdefs_And_Tuses (info).
// CHECK-NOT: Invoking TDU_Create_Tdefs_And_Tuses
// CHECK: Invoking CSE_Eliminate_Common_Subexpressions (opt/expand).

// The vectoriser reads the uses that each definition reaches while its fences stand: it builds them after the
// insertion.
// CHECK: Invoking VEC_Vectorize_Loops (opt/expand).
// CHECK: Invoking DERIVOP_Insert_Fences (opt/expand).
// CHECK: Invoking TUSE_Compute_Reaching_Tuses
// CHECK: Invoking DERIVOP_Remove_Fences (opt/expand).
long scaled_sum(long* a, const long* b, int n, long k) {
  long s = 0, m = k;
  for (int i = 0; i < n; i++) {
    long t = m;
    a[i] = b[i] * t + k * 3;
    s += a[i];
  }
  return s + m;
}
