// A power taken as exp(y * log(x)) under a mask: the base's inactive elements become 1.0 and both routines run under
// the mask, the exponential on a product whose inactive elements are 1.0 too.
// RUN: qx-clang -fsimdgen -O2 -fno-math-errno -mvector-power-to-explog \
// RUN:   -msimdgen-options -qP2OPT_show_graph_post_vector=true -S %s -o %t.s 2>&1 | FileCheck %s

#include <math.h>

double a[1000], b[1000], c[1000];

// CHECK: VFMASK.NV.GT.F64 [[MASK:m[0-9]+]](I64)
// CHECK: VMRG.NV [[BASE:v[0-9]+]](F64) {{v[0-9]+}}(F64) 1=0x3ff0000000000000(F64) [[MASK]](I64) [[VL:t[0-9]+]]
// CHECK-NEXT: TCALL_V.{{.*}} [[[LOG:v[0-9]+]](F64)] 1 [F64] [[[BASE]](F64)] {{.*}}raddr(__vec_log)(P64) sp(P64) [[MASK]](I64) [[VL]]
// CHECK-NEXT: VGFMUL.NV.F64 [[TIMES:v[0-9]+]](F64) 2 [[[LOG]](F64),{{v[0-9]+}}(F64)] [F,F] [[MASK]](I64) [[VL]]
// CHECK-NEXT: VMRG.NV [[FILLED:v[0-9]+]](F64) [[TIMES]](F64) 1=0x3ff0000000000000(F64) [[MASK]](I64) [[VL]]
// CHECK-NEXT: TCALL_V.{{.*}} 1 [F64] [[[FILLED]](F64)] {{.*}}raddr(__vec_exp)(P64) sp(P64) [[MASK]](I64) [[VL]]
void masked_power(int n) {
  for (int i = 0; i < n; i++)
    if (b[i] > 0) a[i] = pow(b[i], c[i]);
}
