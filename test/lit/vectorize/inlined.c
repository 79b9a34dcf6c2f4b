// A routine does not repeat what was said of the routines that lie between it and one that it inlines.
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=1 -S %s -o %t.s 2>&1 | FileCheck %s --implicit-check-not="vec("
double a[2000], b[2000];

double twice(double x) { return x + x; }

// CHECK: vec( 101): {{.*}} line [[@LINE+2]]:
void between(long n) {
  for (long i = 0; i < n; i++) a[i] = b[i] + 1;
}

double caller(double x) { return twice(x) + 1; }
