// Invariant motion moves definitions to the pre-header, copies some back through new temps and splits sums, and the
// conversions' pass folds conversions into their producers and
// lets readers bypass them: each keeps the temps' lists of definitions, mended where they change, rather than leave them
// to be collected again, and building the lists again after every phase finds them the same.
// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -qP2OPT_show_dependent_invocations=true -o %t.s -x ir %t.ll 2>&1 | FileCheck %s
// RUN: simdgen -O2 -qP2OPT_verify_kept_analyses=true -o %t.s -x ir %t.ll
// RUN: simdgen -O3 -mvector-packed -qP2OPT_verify_kept_analyses=true -o %t.s -x ir %t.ll

// CHECK: Invoking LIM_Move_Loop_Invariants (opt/expand).
// CHECK: [Lost LT_Compute.]
// CHECK-NOT: [Lost TDU_Collect_Defining_Tdefs.]
// CHECK: Invoking IVR_Optimization1 (opt/expand).

// CHECK: Invoking ACE_Eliminate_Arithmetic_Conversion (opt/expand).
// CHECK: [Lost TUSE_Compute_Reaching_Tuses.]
// CHECK-NOT: [Lost TDU_Collect_Defining_Tdefs.]
// CHECK: Invoking DCR_Remove_Dead_Code (opt/expand).

// Each count is a temp defined on two paths, `k + m` is split off the sum, and `k * m` is defined in the loop and live on
// entering it.
long counts(const unsigned long* v, long* out, int n, long k, long m) {
  long last = 0;
  for (int i = 0; i < n; i++) {
    unsigned long l = v[i];
    unsigned u = l;
    out[i] = (u ? __builtin_clz(u) : 32) + (l ? __builtin_ctzl(l) : 64) + k + m;
    last = k * m;
  }
  return last;
}

// The load of the half and its widening become one load.
// CHECK: Invoking ACE_Eliminate_Arithmetic_Conversion (opt/expand).
// CHECK-NOT: [Lost TDU_Collect_Defining_Tdefs.]
// CHECK: Invoking TUSE_Compute_Reaching_Tuses (info).
// CHECK-NOT: [Lost TDU_Collect_Defining_Tdefs.]
// CHECK: Invoking DCR_Remove_Dead_Code (opt/expand).
typedef struct __attribute__((may_alias)) {
  short low;
} any_half;

int through_half(int* whole) {
  any_half* half = (any_half*)whole;
  half->low += 5;
  return *whole;
}
