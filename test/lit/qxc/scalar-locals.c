// A scalar local or parameter is read and written as itself, so that the optimiser can keep it in a register and the
// loop that it counts reaches the vectoriser; a variable whose address is used elsewhere is reached through it. An element
// of a one-dimensional array is read and written as the array's own, so that two arrays are known to be apart.
// RUN: qxc -O2 -qP1OPT_show_graph_post_il1_generator=true -qP1OPT_show_graph_post_lower_level1=true \
// RUN:   -fdiag-vector=2 %s -o %t.s 2>&1 | FileCheck %s

void scale(double* a, const double* b, long n) {
  for (long i = 0; i < n; i++) a[i] = 2.5 * b[i];
}
// CHECK-LABEL: Flow graph (post-il1-generator):
// CHECK:     SSTORE.NV.SI64  0=0x0(SI64) V.scale.i
// CHECK:     SLOAD.NV.ND.SI64  t{{[0-9]+}}(SI64) V.scale.n
// CHECK:     SLOAD.NV.ND.P64  t{{[0-9]+}}(P64) V.scale.b
// CHECK:     SSTORE.NV.SI64  t{{[0-9]+}}(SI64) V.scale.i
// The addresses are still made, but nothing uses them, and they are gone before the optimiser.
// CHECK-LABEL: Flow graph (post-lower-level1-operations):
// CHECK-NOT: SADDR
// Both pointers may point into one array.
// CHECK: vec( 103): {{.*}}scalar-locals.c, line 8: Unvectorized loop.
// CHECK: vec( 122): {{.*}}scalar-locals.c, line 8: Dependency unknown. Unvectorizable dependency is assumed.: double

int escapes(int n) {
  int kept = n, seen = 0;
  int* p = &kept;
  *p += 1;
  volatile int v = n;
  seen = v;
  return kept + seen;
}
// CHECK-LABEL: Flow graph (post-il1-generator):
// CHECK:      SADDR.NV  [[KEPT:t[0-9]+]](P64) V.escapes.kept
// CHECK-NEXT: STSTORE.NV.SI32  t{{[0-9]+}}(SI32) [[KEPT]](P64) W.int
// CHECK-NEXT: SSTORE.NV.SI32  0=0x0(SI32) V.escapes.seen
// CHECK:      SSTORE.MEM_VOL.SI32  t{{[0-9]+}}(SI32) V.escapes.v
// CHECK:      SLOAD.MEM_VOL.ND.SI32  t{{[0-9]+}}(SI32) V.escapes.v
// CHECK:      SADDR.NV  [[AGAIN:t[0-9]+]](P64) V.escapes.kept
// CHECK-NEXT: STLOAD.NV.ND.SI32  t{{[0-9]+}}(SI32) [[AGAIN]](P64) W.int
// CHECK:      RET.NV

double x[100], y[100];
void copy(int n) {
  for (int i = 0; i < n; i++) x[i] = y[i] + 1;
}
// CHECK-LABEL: Flow graph (post-il1-generator):
// CHECK: ALOAD.NV.ND.3.F64  t{{[0-9]+}}(F64) 1 [8=0x8(SI32)] [[[I:t[0-9]+]](SI32)] [0=0x0(SI32)] V.y
// CHECK: ASTORE.NV.3.F64  t{{[0-9]+}}(F64) 1 [8=0x8(SI32)] [t{{[0-9]+}}(SI32)] [0=0x0(SI32)] V.x
// CHECK: vec( 101): {{.*}}scalar-locals.c, line 42: Vectorized loop.

// An element of an array of arrays takes a subscript for each dimension, outermost first, unless a row's address is
// used elsewhere.
double grid[6][100], rows[6][100];
double* row;
void planes(int n) {
  for (int j = 0; j < 6; j++)
    for (int i = 0; i < n; i++) grid[j][i] = x[i] + j;
  row = rows[2];
  for (int i = 0; i < n; i++) rows[1][i] = y[i];
}
// CHECK-LABEL: Flow graph (post-il1-generator):
// CHECK: ASTORE.NV.3.F64  t{{[0-9]+}}(F64) 2 [800=0x320(SI32),8=0x8(SI32)] [t{{[0-9]+}}(SI32),t{{[0-9]+}}(SI32)] [0=0x0(SI32),0=0x0(SI32)] V.grid
// CHECK: SADDR.NV  t{{[0-9]+}}(P64) V.rows
// CHECK: STSTORE.NV.F64 {{.*}} W.double
// CHECK: vec( 101): {{.*}}scalar-locals.c, line [[@LINE-8]]: Vectorized loop.
