// A recurrence that the iteration instructions could compute only regrouped, or through a reciprocal, stays scalar
// when the arithmetic is to be done as written; each of the two options keeps out its own rewrite. The messages come in
// the order of their lines. Without -fno-fast-math, clang itself takes the reciprocal.
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s --check-prefixes=CHECK,GROUPS,RECIPROCALS
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -fno-fast-math -fno-associative-math -mno-vector-fma \
// RUN:   -msimdgen-options -fno-reciprocal-math -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s --check-prefixes=CHECK,AS-WRITTEN-SUMS,AS-WRITTEN-QUOTIENTS
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -fno-fast-math -fno-associative-math -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s --check-prefixes=CHECK,AS-WRITTEN-SUMS,RECIPROCALS
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -fno-fast-math -msimdgen-options -fno-reciprocal-math \
// RUN:   -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s --check-prefixes=CHECK,GROUPS,AS-WRITTEN-QUOTIENTS
double x[2000], a[2000], b[2000], m[2000];
float f[2000], g[2000];
#define J for (long j = 1; j < n; j++)

// RECIPROCALS: vec( 126): {{.*}} line [[@LINE+3]]: Idiom detected.: Iteration
// AS-WRITTEN-QUOTIENTS: vec( 103): {{.*}} line [[@LINE+2]]: Unvectorized loop.
// AS-WRITTEN-QUOTIENTS: vec( 120): {{.*}} line [[@LINE+1]]: Unvectorizable dependency.: x
void divided_by_constant(long n) { J x[j] = (x[j - 1] + a[j]) / 3.0; }
// A quotient that is still one when the idioms are sought is no recurrence, whatever the options.
// CHECK: vec( 103): {{.*}} line [[@LINE+2]]: Unvectorized loop.
// CHECK: vec( 120): {{.*}} line [[@LINE+1]]: Unvectorizable dependency.: f
void float_divided_by_variable(long n) { J f[j] = f[j - 1] / g[j]; }

// GROUPS: vec( 126): {{.*}} line [[@LINE+3]]: Idiom detected.: Iteration
// AS-WRITTEN-SUMS: vec( 103): {{.*}} line [[@LINE+2]]: Unvectorized loop.
// AS-WRITTEN-SUMS: vec( 120): {{.*}} line [[@LINE+1]]: Unvectorizable dependency.: x
void two_terms(long n) { J x[j] = x[j - 1] + a[j] + b[j]; }
// GROUPS: vec( 126): {{.*}} line [[@LINE+3]]: Idiom detected.: Iteration
// AS-WRITTEN-SUMS: vec( 103): {{.*}} line [[@LINE+2]]: Unvectorized loop.
// AS-WRITTEN-SUMS: vec( 120): {{.*}} line [[@LINE+1]]: Unvectorizable dependency.: x
void subtracted_from_sum(long n) { J x[j] = b[j] - (x[j - 1] + a[j]); }
// GROUPS: vec( 126): {{.*}} line [[@LINE+3]]: Idiom detected.: Iteration
// AS-WRITTEN-SUMS: vec( 103): {{.*}} line [[@LINE+2]]: Unvectorized loop.
// AS-WRITTEN-SUMS: vec( 120): {{.*}} line [[@LINE+1]]: Unvectorizable dependency.: x
void subtracted_from_then_scaled(long n) { J x[j] = (a[j] - x[j - 1]) * 0.75; }

// One operation of each kind, in the order of the instruction: always the idiom.
// CHECK: vec( 126): {{.*}} line [[@LINE+1]]: Idiom detected.: Iteration
void scaled_then_added(long n) { J x[j] = x[j - 1] * 0.75 + a[j]; }
// CHECK: vec( 126): {{.*}} line [[@LINE+1]]: Idiom detected.: Iteration
void added_then_scaled(long n) { J x[j] = (x[j - 1] - a[j]) * m[j]; }
// CHECK: vec( 126): {{.*}} line [[@LINE+1]]: Idiom detected.: Iteration
void subtracted_from(long n) { J f[j] = g[j] - f[j - 1]; }
// CHECK: vec( 126): {{.*}} line [[@LINE+1]]: Idiom detected.: Iteration
double running_sum_of_two(long n) { double s = 0; J s += a[j] + b[j], x[j] = s; return s; }
