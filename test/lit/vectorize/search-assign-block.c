// What the block that a search guards may read: the loop's indexes and what the loop does not change, the values that
// the test compares, what their absolute value is taken of, the new extreme once it is assigned, and what the block
// itself computes before. The block runs once behind the loop, for the winning iteration, so a value that the
// iteration computed before the test is gone by then.
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -S %s -o %t.s 2>&1 | FileCheck %s
#include <math.h>
double d[1000], e[1000], f[1000];
#define J for (long j = 0; j < n; j++)

// CHECK: vec( 126): {{.*}} line [[@LINE+4]]: Idiom detected.: Max/Min
double in_block(long n) {
  double m = -1, v = 0;
  long k = -1;
  J if (d[j] > m) m = d[j], v = e[j] * 2, k = j;
  return m + v + k;
}

// The index as a floating value is made outside the block.
// CHECK-NOT: Idiom detected.: Max/Min
// CHECK: vec( 103): {{.*}} line [[@LINE+3]]: Unvectorized loop.
double index_as_float(long n) {
  double m = -1, v = 0, k = -1;
  J if (d[j] > m) m = d[j], v = e[j] * 2, k = j;
  return m + v + k;
}

// CHECK: vec( 126): {{.*}} line [[@LINE+3]]: Idiom detected.: Max/Min
double signed_value(long n) {
  double m = -1, v = 0;
  J if (fabs(d[j]) > m) m = fabs(d[j]), v = d[j];
  return m + v;
}

// CHECK: vec( 126): {{.*}} line [[@LINE+3]]: Idiom detected.: Max/Min
double after_head(long n) {
  double m = -1, v = 0;
  J if (d[j] > m) m = d[j], v = m * 3;
  return m + v;
}

// CHECK-NOT: Idiom detected.: Max/Min
// CHECK: vec( 103): {{.*}} line [[@LINE+4]]: Unvectorized loop.
// CHECK: vec( 121): {{.*}} line [[@LINE+6]]: Unvectorizable dependency.
double before_test(long n) {
  double m = -1, v = 0;
  J {
    double t = e[j] * 2;
    f[j] = t;
    if (d[j] > m) m = d[j], v = t;
  }
  return m + v;
}
