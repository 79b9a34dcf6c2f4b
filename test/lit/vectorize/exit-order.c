// A loop's exits are judged in block order, and the first that fails gives the reason. Here the closing test comes
// before the exit that jumps out of the arm behind it, so the count is what refuses the loop. That exit still keeps
// a forced loop scalar: vector code would not leave it.
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -msimdgen-options -qP2OPT_vec_threshold=100 -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s --implicit-check-not="vec( 1"
// RUN: qxc -O2 -fdiag-vector=2 -qP2OPT_vec_threshold=100 %s -o %t.s 2>&1 | FileCheck %s --implicit-check-not="vec( 1"
// RUN: qxc -O2 -fdiag-vector=2 -qP2OPT_vec_threshold=100 -DFORCE -qP2OPT_vec_enable_force_vector=true %s \
// RUN:   -o %t.forced.s 2>&1 | FileCheck %s --implicit-check-not="vec( 1"
// RUN: qx-clang -fsimdgen %t.forced.s -o %t && qxsim --strict %t | FileCheck %s --check-prefix=OUT
#include <stdio.h>

double a[100], b[100] = {0, 1, 2, 3, 4, 5, 6};

__attribute__((noinline)) long side_exit(double x) {
#ifdef FORCE
#pragma _ORX force_vector
#endif
  // CHECK: vec( 103): {{.*}}exit-order.c, line [[@LINE+2]]: Unvectorized loop.
  // CHECK: vec( 107): {{.*}}exit-order.c, line [[@LINE+1]]: Iteration count is too small.
  for (long i = 0; i < 40; i++) {
    a[i] = b[i] * 2.0;
    if (b[i] > x) goto side;
  back:;
  }
  return 40;
side:
  a[0] = a[0] + 1.0;
  if (a[0] > 0.5) return -1;
  goto back;
}

// Here the exit in the middle comes first.
__attribute__((noinline)) long early_exit(double x) {
  long i;
  // CHECK: vec( 103): {{.*}}exit-order.c, line [[@LINE+2]]: Unvectorized loop.
  // CHECK: vec( 108): {{.*}}exit-order.c, line [[@LINE+1]]: Unvectorizable loop structure.
  for (i = 0; i < 40; i++) {
    a[i] = b[i] * 2.0;
    if (a[i] > x) break;
  }
  return i;
}

int main(void) {
  const long left = side_exit(1.0);
  const double sum = a[0] + a[1] + a[2];
  printf("%ld %g %ld\n", left, sum, early_exit(3.0));
}
// OUT: -1 7 2
