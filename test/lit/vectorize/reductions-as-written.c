// A floating sum or product reduced in lanes adds its terms in another order, so it stays scalar when the arithmetic
// is to be done as written, and says why. An extreme picks the same value in any order, and an integer sum is exact:
// both stay reductions.
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -S %s -o %t.s 2>&1 | FileCheck %s --check-prefixes=CHECK,GROUPS
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -fno-associative-math -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s --check-prefixes=CHECK,AS-WRITTEN --implicit-check-not="Idiom detected.: Sum" \
// RUN:     --implicit-check-not="Idiom detected.: Product"
double a[2000];
float f[2000];
int k[2000];

// GROUPS: vec( 126): {{.*}} line [[@LINE+2]]: Idiom detected.: Sum
// AS-WRITTEN: opt(1108): {{.*}} line [[@LINE+1]]: Reduction function suppressed -- need associative transformation.
double sum(long n) { double s = 0; for (long i = 0; i < n; i++) s += a[i]; return s; }
// GROUPS: vec( 126): {{.*}} line [[@LINE+2]]: Idiom detected.: Product
// AS-WRITTEN: opt(1108): {{.*}} line [[@LINE+1]]: Reduction function suppressed -- need associative transformation.
float product(long n) { float p = 1; for (long i = 0; i < n; i++) p *= f[i]; return p; }

// CHECK: vec( 126): {{.*}} line [[@LINE+1]]: Idiom detected.: {{Max|Min}}
double largest(long n) { double m = a[0]; for (long i = 0; i < n; i++) m = a[i] > m ? a[i] : m; return m; }
// CHECK: vec( 126): {{.*}} line [[@LINE+1]]: Idiom detected.: Sum
int integers(long n) { int s = 0; for (long i = 0; i < n; i++) s += k[i]; return s; }
