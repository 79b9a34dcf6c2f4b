// A statement outside a recurrence may read one of its values when nothing that the statement's value reaches in turn
// feeds anything further on: the recurrence's values are all made in one place, and what reads them must not mind.
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -S %s -o %t.s 2>&1 | FileCheck %s
int x[2000], a[2000], b[2000], c[2000];
#define J for (long j = 1; j < n; j++)

// CHECK: vec( 101): {{.*}} line [[@LINE+2]]: Vectorized loop.
// CHECK: vec( 126): {{.*}} line [[@LINE+1]]: Idiom detected.: Iteration
void stored_reader(long n) { J { int v = x[j - 1] + a[j]; x[j] = v; b[j] = v * 3; } }
// CHECK: vec( 103): {{.*}} line [[@LINE+2]]: Unvectorized loop.
// CHECK: vec( 120): {{.*}} line [[@LINE+1]]: Unvectorizable dependency.: x
void reader_read_on(long n) { J { int v = x[j - 1] + a[j]; x[j] = v; int t = v * 3; b[j] = t + c[j]; } }
