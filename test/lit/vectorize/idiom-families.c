// A chain is an idiom of one family at most: its members are counted by what they do, and the counts decide.
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -S %s -o %t.s 2>&1 | FileCheck %s
int a[1000], b[1000];
double d[1000];
#define J for (long j = 0; j < n; j++)

// CHECK: vec( 126): {{.*}} line [[@LINE+1]]: Idiom detected.: Bit-op
int xors(long n) { int s = 0; J s ^= a[j]; return s; }
// CHECK: vec( 103): {{.*}} line [[@LINE+1]]: Unvectorized loop.
int xor_and_and(long n) { int s = 0; J { s ^= a[j]; s &= b[j]; } return s; }
// CHECK: vec( 126): {{.*}} line [[@LINE+1]]: Idiom detected.: Max/Min
double largest(long n) { double m = d[0]; J m = __builtin_fmax(m, d[j]); return m; }
// A doubling is a shift to the left, which is no multiplication.
// CHECK: vec( 103): {{.*}} line [[@LINE+1]]: Unvectorized loop.
int doubled(long n) { int p = 1; J { p *= 2; b[j] = a[j]; } return p; }
// A greatest and a least kept together may be found apart only when one starts as a copy of the other.
// CHECK: vec( 126): {{.*}} line [[@LINE+1]]: Idiom detected.: Max/Min
void span(long n, double* r) { double h = d[0], l = h; J if (d[j] > h) h = d[j]; else if (d[j] < l) l = d[j]; r[0] = h, r[1] = l; }
// CHECK: vec( 103): {{.*}} line [[@LINE+1]]: Unvectorized loop.
void span_of_constants(long n, double* r) { double h = .5, l = .5; J if (d[j] > h) h = d[j]; else if (d[j] < l) l = d[j]; r[0] = h, r[1] = l; }
