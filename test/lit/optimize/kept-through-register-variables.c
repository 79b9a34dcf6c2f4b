// Keeping a variable in a temp through a loop rewrites statements but, where no border edge needs a block of its
// own, leaves the order of the blocks and the loops as they were: nothing finds them again before dead-code removal.
// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -qP2OPT_show_dependent_invocations=true -o %t.s -x ir %t.ll 2>&1 | FileCheck %s
// RUN: simdgen -O2 -qP2OPT_verify_kept_analyses=true -o %t.s -x ir %t.ll
// RUN: simdgen -O2 -qP2OPT_show_graph_post_rvd=true -o %t.s -x ir %t.ll 2>&1 | FileCheck %s --check-prefix=GRAPH

// CHECK: Invoking RVD_Find_Register_Variables (opt/expand).
// CHECK: Invoking QLOOP_Compute (info).
// CHECK-NOT: {{DFO_Compute|QLOOP_Compute}}
// CHECK: Invoking DCR_Remove_Dead_Code (opt/expand).

// The loop reads and writes the temp; memory is read before it and written after it.
// GRAPH-LABEL: Flow graph (post-rvd):
// GRAPH: SLOAD{{.*}} V.counter
// GRAPH-NOT: V.counter
// GRAPH: SSTORE{{.*}} V.counter
long counter;
void work(void);

long tally(const long* a, int n) {
  for (int i = 0; i < n; i++) counter += a[i];
  work();
  return counter;
}
