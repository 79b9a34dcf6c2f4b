// A vector call takes the routine that fits its operands: a loop-invariant operand stays a scalar through the variant
// that takes it so, without a broadcast. Under a mask the square root takes the mask itself, and another routine gets
// the value 1.0 in its inactive elements.
// RUN: qx-clang -fsimdgen -O2 -fno-math-errno -msimdgen-options -qP2OPT_show_graph_post_vector=true -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s

#include <math.h>

double a[1000], b[1000], s;

// CHECK-LABEL: Flow graph (post-vector)
// CHECK: TCALL_V.{{.*}} 2 [F64,F64] [v{{[0-9]+}}(F64),2.7000000000000002={{.*}}(F64)] {{.*}}raddr(__vec_highreso_pows)
void constant_exponent(int n) {
  for (int i = 0; i < n; i++) a[i] = pow(b[i], 2.7);
}

// CHECK-LABEL: Flow graph (post-vector)
// CHECK-NOT: VBRD
// CHECK: TCALL_V.{{.*}} 2 [F64,F64] [t{{[0-9]+}}(F64),v{{[0-9]+}}(F64)] {{.*}}raddr(__vec_highreso_spow)
void invariant_base(int n) {
  for (int i = 0; i < n; i++) a[i] = pow(s, b[i]);
}

// CHECK-LABEL: Flow graph (post-vector)
// CHECK: TCALL_V.{{.*}} 2 [F64,F64] [v{{[0-9]+}}(F64),v{{[0-9]+}}(F64)] {{.*}}raddr(__vec_highreso_pow)(P64)
void vector_operands(int n) {
  for (int i = 0; i < n; i++) a[i] = pow(b[i], a[i]);
}

// CHECK-LABEL: Flow graph (post-vector)
// CHECK-NOT: VMRG
// CHECK: TCALL_V.{{.*}} raddr(__vec_sqrt_m)(P64) sp(P64) m{{[0-9]+}}(I64)
void masked_square_root(int n) {
  for (int i = 0; i < n; i++)
    if (b[i] > 0) a[i] = sqrt(b[i]);
}

// CHECK-LABEL: Flow graph (post-vector)
// CHECK: VMRG.NV [[FILLED:v[0-9]+]](F64) {{v[0-9]+}}(F64) 1=0x3ff0000000000000(F64) [[MASK:m[0-9]+]](I64)
// CHECK-NEXT: TCALL_V.{{.*}} [[[FILLED]](F64)] {{.*}}raddr(__vec_exp)(P64) sp(P64) 0=0x0(I64)
void filled_exponential(int n) {
  for (int i = 0; i < n; i++)
    if (b[i] > 0) a[i] = exp(b[i]);
}
