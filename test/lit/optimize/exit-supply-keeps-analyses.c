// The supply of a loop's exit conversion where the loop counts in a long changes nothing and so keeps every analysis
// that it found. Renaming leaves the temps' lists of definitions behind the slots it rewrote, so it drops the records
// even where every temp is one web.
// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -qP2OPT_show_dependent_invocations=true -o %t.s -x ir %t.ll 2>&1 | FileCheck %s
// RUN: simdgen -O2 -qP2OPT_verify_kept_analyses=true -o %t.s -x ir %t.ll
// RUN: simdgen -O3 -mvector-packed -qP2OPT_verify_kept_analyses=true -o %t.s -x ir %t.ll

// CHECK: Invoking PEEPHOLE_Optimization20 (opt/expand).
// CHECK-NOT: [Lost
// CHECK: Invoking VEC_Vectorize_Loops (opt/expand).

// CHECK: Invoking CPROP_Propagate_Copies (opt/expand).
// CHECK: Invoking TREN_Rename_Temps (opt/expand).
// CHECK: [Lost TDU_Create_Tdefs_And_Tuses.]
// CHECK: Invoking SEL_Transform_Ifs_Into_Selects (opt/expand).
long total(const long* a, long n) {
  long s = 0, i = 0;
  do {
    s += a[i];
    i += 1;
  } while (i < n);
  return s;
}
