// With the filled form off, a call under a mask runs on the active elements alone: they are moved together, the call
// runs on their count (an SI32 length, where the loop's own is 64 bits), and the results are moved back.
// RUN: qx-clang -fsimdgen -O2 -fno-math-errno -fdiag-vector=3 -msimdgen-options -qP2OPT_vec_filled_intrinsic_function=false \
// RUN:   -msimdgen-options -qP2OPT_show_graph_post_vector=true -S %s -o %t.s 2>&1 | FileCheck %s

#include <math.h>

double a[1000], b[1000];

// CHECK: VCOMPRESS.NV [[PACKED:v[0-9]+]](F64)
// CHECK-NEXT: TCALL_V.{{.*}} [[[RESULT:v[0-9]+]](F64)] 1 [F64] [[[PACKED]](F64)] {{.*}}raddr(__vec_exp){{.*}} t{{[0-9]+}}(SI32)
// CHECK-NEXT: VEXPAND.NV {{v[0-9]+}}(F64) [[RESULT]](F64)
// CHECK: VCOMPRESS generated
// CHECK: VEXPAND generated
void masked_exp(int n) {
  for (int i = 0; i < n; i++)
    if (b[i] > 0) a[i] = exp(b[i]);
}
