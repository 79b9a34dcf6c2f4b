// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -mbasic-cg -mno-vector -qP2OPT_show_graph_post_lim=true -o %t.s %t.ll > %t.dump 2>&1
// RUN: sed '/post-lim#2/,/post-lim)/d' %t.dump | FileCheck %s
// RUN: simdgen -O2 -mbasic-cg -mno-vector -qP2OPT_show_graph_post_lim=true -o %t.s %t.ll \
// RUN:   -fno-move-loop-invariants 2>&1 | FileCheck %s --check-prefix=OFF

// Each loop has its pre-header as its last block.
// OFF-NOT: {{DISM|RECIP}}

long a[100];
double x[100];

// CHECK-LABEL: LENTRY{{.*}} arithmetic
// CHECK: LOOP_BEGIN
// CHECK-NOT: {{GIMUL|LEA}}
// CHECK: GFMUL{{.*}} [F,F]
// CHECK: BBLOCK
// CHECK: GIMUL
// CHECK: RECIP.NV.F64
void arithmetic(long p, long q, long n, double d) {
  for (long i = 0; i < n; i++) a[i] = p * q, x[i] /= d;
}

// Only the load that cannot fault leaves the branch.
// CHECK-LABEL: LENTRY{{.*}} conditional
// CHECK: ASSERT_EQT
// CHECK: ALD.NV.ND.I16
// CHECK: DIV
// CHECK: BBLOCK
// CHECK: ALD.NV.DISM.I64
long conditional(long* p, short* q, long n, long d) {
  long sum = 0;
  for (long i = 0; i < n; i++)
    if (a[i]) sum += *p + *q + n / d;
  return sum;
}

// The assertion tells the store from the load.
// CHECK-LABEL: LENTRY{{.*}} apart_by_test
// CHECK: ALD.NV.DISM.I64
long apart_by_test(long k, long n) {
  long sum = 0;
  for (long i = 0; i < n; i++) {
    sum += a[k];
    if (i != k) a[i] = 1;
  }
  return sum;
}

// CHECK-LABEL: LENTRY{{.*}} overwritten
// CHECK-NOT: DISM
long overwritten(long k, long n) {
  long sum = 0;
  for (long i = 0; i < n; i++) sum += a[k], a[i] = 1;
  return sum;
}
