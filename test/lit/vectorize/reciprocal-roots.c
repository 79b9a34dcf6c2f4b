// A square root that only divides becomes a reciprocal root that multiplies, but not in a product that runs through
// the loop: the product's own template divides by what it reads, and would divide by the reciprocal. A product that
// divides is no reduction now, so that loop stays scalar with its root as it is.
// RUN: qx-clang -fsimdgen -O2 -fno-math-errno -msimdgen-options -qP2OPT_show_graph_post_vector=true -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s

#include <math.h>

double x[1000], y[1000];

// CHECK-LABEL: Flow graph (post-vector)
// CHECK: TCALL_V.{{.*}} raddr(__vec_rsqrt)
void quotients(int n) {
  for (int i = 0; i < n; i++) x[i] = 1 / sqrt(y[i]);
}

// CHECK-LABEL: Flow graph (post-vector)
// CHECK-NOT: __vec_rsqrt
// CHECK-NOT: TCALL_V
// CHECK: TCALL.{{.*}} raddr(__fast_sqrt)
// CHECK-LABEL: Flow graph (post-vector)
double divided_product(int n) {
  double p = 1;
  for (int i = 0; i < n; i++) p = p / sqrt(y[i]);
  return p;
}

void end(void) {}
