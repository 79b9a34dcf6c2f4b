// RUN: qx-clang -fsimdgen -O2 -fno-math-errno -fdiag-vector=2 -msimdgen-options -mbasic-cg -S %s -o %t.s 2>%t.log
// RUN: FileCheck %s < %t.s
// RUN: FileCheck %s --check-prefix=DIAG < %t.log

double a[1000], b[1000], c[1000], m[100][1000];
int ix[1000];

// DIAG: vec( 128): {{.*}}line [[#@LINE+5]]: Fused multiply-add operation applied.
// CHECK-LABEL: fused:
// CHECK-NOT: vfmul
// CHECK: vfmad.d
void fused(long n) {
  for (long i = 0; i < n; i++) a[i] = b[i] * c[i] + a[i];
}

// CHECK-LABEL: gathered:
// CHECK: vsla.l [[SCALED:%v[0-9]+]],%v{{[0-9]+}},3
// CHECK: vadds.l [[ADDRESSES:%v[0-9]+]],%s{{[0-9]+}},[[SCALED]]
// CHECK-NEXT: vgt %v{{[0-9]+}},[[ADDRESSES]]
void gathered(long n) {
  for (long i = 0; i < n; i++) a[i] = b[ix[i]];
}

// CHECK-LABEL: by_root:
// CHECK: vrsqrt.d{{[[:space:]]}}
// CHECK-NOT: vrcp
void by_root(long n) {
  for (long i = 0; i < n; i++) a[i] = b[i] / __builtin_sqrt(c[i]);
}

// Of a condition that is both, one compare is made under the other's mask. The bitwise AND of two compares is made
// of their 1/0 vectors: it is no logical operation, whose operands could be read as masks.
// CHECK-LABEL: both_conditions:
// CHECK: vfmk.d.gt [[FIRST:%vm[0-9]+]]
// CHECK: vfmk.d.lt %vm{{[0-9]+}},%v{{[0-9]+}},[[FIRST]]
// CHECK-LABEL: bitwise_and_of_conditions:
// CHECK: vfmk.d.gt
// CHECK: vfmk.d.lt
// CHECK: vand
// CHECK: vfmk.w.ne
void both_conditions(long n) {
  for (long i = 0; i < n; i++) a[i] = (b[i] > 0 && c[i] < 0) ? c[i] : 1;
}
void bitwise_and_of_conditions(long n) {
  for (long i = 0; i < n; i++) a[i] = (b[i] > 0) & (c[i] < 0) ? c[i] : 1;
}

// The total is updated as a vector of length 1, and read once after the nest.
// CHECK-LABEL: nest:
// CHECK: vfsum.d
// CHECK-NOT: lvs
// CHECK: vfadd.d
double nest(long n) {
  double s = 0;
  for (long j = 0; j < n; j++)
    for (long i = 0; i < 1000; i++) s += m[j][i];
  return s;
}
