// The addresses of a gather add the displacement, the offset and the base in that order: the scalar ones first into
// one, which the vector ones then take last.
// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -qP2OPT_show_graph_post_vector=true -S %s -o %t.s 2>&1 | FileCheck %s

struct pair {
  double x, y;
} s[1000];
double c[1000];
int ix[1000];

// CHECK-LABEL: Flow graph (post-vector)
// CHECK: GADD.NV.P64 [[SCALAR:t[0-9]+]](P64) 2 [8=0x8(SI64),t{{[0-9]+}}(P64)] [F,F]
// CHECK-NEXT: VGADD.NV.P64 [[ADDRESSES:v[0-9]+]](P64) 2 [v{{[0-9]+}}(SI64),[[SCALAR]](P64)] [F,F]
// CHECK-NEXT: VGT.{{.*}} [[ADDRESSES]](P64) V.s.elem1
void second_fields(int n) {
  for (int i = 0; i < n; i++) c[i] = s[ix[i]].y;
}
