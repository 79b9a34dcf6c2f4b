// With the count check, a loop that runs longer than its static work area holds stops the program in place of
// writing past the area.
// RUN: qx-clang -fsimdgen -O2 -floop-count=300 -msimdgen-options -qP2OPT_vec_loop_count_check=true \
// RUN:   -msimdgen-options -qP2OPT_vec_vwork_static=true -msimdgen-options -qP2OPT_vec_vwork_stack=false %s -o %t
// RUN: qxsim %t 300 | FileCheck %s --check-prefix=WITHIN
// The guard in front of the loop runs its first iteration, so the vectorised loop runs once less than the program's.
// RUN: %exits 134 qxsim %t 302 2>&1 | FileCheck %s --check-prefix=BEYOND
// A loop that a directive says is short is checked against one strip, whatever its area holds. Our own front end
// reads the directive.
// RUN: qxc -O2 -DSHORT -floop-count=300 -qP2OPT_vec_loop_count_check=true -qP2OPT_vec_vwork_static=true \
// RUN:   -qP2OPT_vec_vwork_stack=false %s -o %t.short.s 2>/dev/null && qx-clang -fsimdgen %t.short.s -o %t.short
// RUN: qxsim %t.short 256 | FileCheck %s --check-prefix=STRIP
// RUN: %exits 134 qxsim %t.short 257 2>&1 | FileCheck %s --check-prefix=PAST-STRIP
#include <stdio.h>
#include <stdlib.h>

int x[2000], y[2000], z[2000];
unsigned w[2001];

// The products are held in a work vector for the scalar part that follows.
__attribute__((noinline)) unsigned products_then_sum(long n) {
#ifdef SHORT
#pragma _ORX shortloop
#endif
  for (long i = 0; i < n; i++) {
    int v = x[i] * y[i] + z[i] * 3;
    w[i + 1] = w[i] * w[i] + v;
  }
  return w[n];
}

int main(int argc, char** argv) {
  for (int i = 0; i < 2000; i++) x[i] = i % 7, y[i] = i % 5, z[i] = i % 3;
  w[0] = 2;
  printf("%u\n", products_then_sum(atol(argv[1])));
}

// WITHIN: 1283730499
// BEYOND: a vectorised loop runs 301 times, more than it was compiled for
// BEYOND-NOT: {{[0-9]+$}}
// STRIP: 484096452
// PAST-STRIP: a vectorised loop runs 257 times, more than it was compiled for
