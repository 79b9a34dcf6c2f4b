// A greatest and a least value kept side by side, the second tested only when the first does not change, are found
// as two reductions when they start out equal and run opposite ways.
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -S %s -o %t.s 2>&1 | FileCheck %s
#include <math.h>
double a[1000];

// CHECK: vec( 126): {{.*}} line [[@LINE+4]]: Idiom detected.: Max/Min
void nested_test(int n, double* high, double* low) {
  double mx = a[0], mn = mx;
  for (int i = 0; i < n; i++)
    if (a[i] > mx) mx = a[i];
    else if (a[i] < mn) mn = a[i];
  *high = mx, *low = mn;
}

// CHECK: vec( 126): {{.*}} line [[@LINE+3]]: Idiom detected.: Max/Min
void with_fmin(int n, double* high, double* low) {
  double mx = a[0], mn = mx;
  for (int i = 0; i < n; i++) if (a[i] > mx) mx = a[i]; else mn = fmin(mn, a[i]);
  *high = mx, *low = mn;
}

// CHECK: vec( 126): {{.*}} line [[@LINE+3]]: Idiom detected.: Max/Min
void with_select(int n, double* high, double* low) {
  double mx = a[0], mn = mx;
  for (int i = 0; i < n; i++) if (a[i] > mx) mx = a[i]; else mn = a[i] < mn ? a[i] : mn;
  *high = mx, *low = mn;
}

// Both keep the greatest, so the second misses the values that raise the first.
// CHECK-NOT: Idiom detected.: Max/Min
// CHECK: vec( 103): {{.*}} line [[@LINE+3]]: Unvectorized loop.
void same_way(int n, double* high, double* low) {
  double mx = a[0], mn = mx;
  for (int i = 0; i < n; i++) if (a[i] > mx) mx = a[i]; else mn = fmax(mn, a[i]);
  *high = mx, *low = mn;
}

// The first value raises the greater, so the lesser never sees it.
// CHECK-NOT: Idiom detected.: Max/Min
// CHECK: vec( 103): {{.*}} line [[@LINE+3]]: Unvectorized loop.
void apart(int n, double* high, double* low) {
  double mx = a[0] - 1, mn = a[0] + 1;
  for (int i = 0; i < n; i++) if (a[i] > mx) mx = a[i]; else mn = fmin(mn, a[i]);
  *high = mx, *low = mn;
}
// CHECK-NOT: Idiom detected.: Max/Min
