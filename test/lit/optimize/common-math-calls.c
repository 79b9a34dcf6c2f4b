// RUN: qx-clang -fsimdgen -O0 -fno-math-errno -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -mbasic-cg -qP2OPT_show_graph_post_phase2=true -o %t.s -x ir %t.ll 2>&1 | FileCheck %s
// RUN: simdgen -O2 -mbasic-cg -qP2OPT_cse_show_dag_nodes=true -o %t.s -x ir %t.ll 2>&1 | FileCheck %s --check-prefix=NODES

#include <math.h>

// NODES: CSE_NODEs =
// NODES: written-def: 1
// NODES: oper: {{.*}}__fast_sincos
// NODES-NEXT: successors: [
// NODES-NEXT: operands: [
// NODES-NEXT: descendants: { {{[0-9, ]+}} }

// CHECK-LABEL: LENTRY{{.*}} both
// CHECK-NOT: LCALL
// CHECK: LCALL{{.*}} 2 [F64,F64] {{\[}}[[SIN:t[0-9]+]](F64),[[COS:t[0-9]+]](F64)]{{.*}}__fast_sincos
// CHECK-NEXT: SUB.NV.F64 {{.*}} [[COS]](F64) [[SIN]](F64)
// CHECK-NOT: LCALL
double both(double x) { return cos(x) - sin(x); }

// CHECK-LABEL: LENTRY{{.*}} apart
// CHECK: __fast_sinf)
// CHECK: __fast_cosf)
// CHECK-NOT: LCALL
float apart(float x, float y) { return sinf(x) + cosf(y) + sinf(x); }
