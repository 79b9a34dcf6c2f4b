// The total of a reduction stays in element 0 of a vector, updated by operations of length 1: for a whole nest when
// it lives in a temp, between its load and its store when it lives in memory, and not at all when the extracted sum
// has another use.
// RUN: qx-clang -fsimdgen -O2 -S %s -o %t.s -msimdgen-options -qP2OPT_show_graph_post_lvs_opt=true 2>%t.dump
// RUN: FileCheck %s < %t.dump

double m[100][1000], rows[100];

// Broadcast in the block before the outer loop, the update inside it, the extraction once after it.
// CHECK-LABEL: Flow graph (post-lvs-opt):
// CHECK: VBRD.NV.F64 [[KEPT:v[0-9]+]](F64) [[TOTAL:t[0-9]+]](F64) 0=0x0(I64) t{{[0-9]+}}(SI32)
// CHECK: VSUM.NV.F64 [[SUM:v[0-9]+]](F64)
// CHECK-NEXT: ASSIGN.NV.SI32 [[ONE:t[0-9]+]](SI32) 1=0x1(SI32)
// CHECK-NEXT: VGADD.NV.F64 [[KEPT]](F64) 2 {{\[}}[[KEPT]](F64),[[SUM]](F64)] [F,F] 0=0x0(I64) [[ONE]](SI32)
// CHECK-NOT: LVS
// CHECK: LVS.NV [[TOTAL]](F64) [[KEPT]](F64) 0=0x0(SI32)
double nest(long n) {
  double s = 0;
  for (long j = 0; j < n; j++)
    for (long i = 0; i < 1000; i++) s += m[j][i];
  return s;
}

// CHECK-LABEL: Flow graph (post-lvs-opt):
// CHECK-NOT: VBRD.NV.F64 v{{[0-9]+}}(F64) t
// CHECK: VSUM.NV.F64 [[SUM:v[0-9]+]](F64)
// CHECK-NEXT: LVS.NV {{t[0-9]+}}(F64) [[SUM]](F64) 0=0x0(SI32)
double twice(long n) {
  double s = 0;
  for (long j = 0; j < n; j++) {
    double t = 0;
    for (long i = 0; i < 1000; i++) t += m[j][i];
    s += t;
    rows[j] = t;
  }
  return s;
}

// CHECK-LABEL: Flow graph (post-lvs-opt):
// CHECK: VSUM.NV.F64 [[SUM:v[0-9]+]](F64)
// CHECK-NEXT: ASSIGN.NV.SI32 [[ONE:t[0-9]+]](SI32) 1=0x1(SI32)
// CHECK-NEXT: VGADD.NV.F64 [[NEW:v[0-9]+]](F64) 2 [t{{[0-9]+}}(F64),[[SUM]](F64)] [F,F] 0=0x0(I64) [[ONE]](SI32)
// CHECK-NEXT: ASSIGN.NV.SI32 [[ONE:t[0-9]+]](SI32) 1=0x1(SI32)
// CHECK-NEXT: VSTORE.NV.C.NT.F64 [[NEW]](F64) {{.*}} 0=0x0(SI64) {{.*}} 0=0x0(I64) [[ONE]](SI32) 1 [0=0x0(SI64)] [0=0x0(SI64)] [0=0x0(SI64)]
// CHECK-NOT: LVS
// A loop of a known count: one of an unknown count has its first iteration copied in front of it, and the total
// that reaches it is no longer the loaded one.
void in_memory(double* restrict total) {
  for (long i = 0; i < 1000; i++) *total += m[1][i] * m[0][i];
}
