// The walk from a carried value's first reader to the statement that hands it on: how many statements it may mark, and
// the statements that it passes through on the way.
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -S %s -o %t.s 2>&1 | FileCheck %s
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -msimdgen-options -qP2OPT_vec_idiom_search_limit=1 -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck --check-prefix=LIMIT1 %s
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -msimdgen-options -qP2OPT_vec_idiom_search_limit=2 -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck --check-prefix=LIMIT2 %s
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -msimdgen-options -qP2OPT_vec_idiom_search_limit=3 -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck --check-prefix=LIMIT3 %s
int x[1000];
double d[1000];
#define J for (long j = 0; j < n; j++)

// The chain of a register sum is its head alone: it fits a limit of 2 and not one of 1.
// CHECK: vec( 126): {{.*}} line [[@LINE+3]]: Idiom detected.: Sum
// LIMIT1: vec( 103): {{.*}} line [[@LINE+2]]: Unvectorized loop.
// LIMIT2: vec( 126): {{.*}} line [[@LINE+1]]: Idiom detected.: Sum
double sum(long n) { double s = 0; J s += d[j]; return s; }

// The position is read back through the load of its element, whose value changes its signedness on the way to the test.
// CHECK: vec( 101): {{.*}} line [[@LINE+2]]: Vectorized loop.
// CHECK: vec( 126): {{.*}} line [[@LINE+1]]: Idiom detected.: Max/Min
long position(long n) { long k = 0; J if (x[j] > x[k]) k = j; return k; }

// The walk of a search ends at its test, and takes the head with it: two statements, which a limit of 2 does not allow.
// CHECK: vec( 126): {{.*}} line [[@LINE+3]]: Idiom detected.: Max/Min
// LIMIT2: vec( 121): {{.*}} line [[@LINE+2]]: Unvectorizable dependency.
// LIMIT3: vec( 126): {{.*}} line [[@LINE+1]]: Idiom detected.: Max/Min
int greatest(long n) { int m = x[0]; J if (x[j] > m) m = x[j]; return m; }
