// A divided loop inside a scalar one, with its work area in the static packet only, or in the packet or on the stack
// as each run's length asks: runs that are long and short by turns each find their vectors where they are.
// RUN: qx-clang -fsimdgen -O2 -w -floop-count=300 -msimdgen-options -qP2OPT_vec_vwork_static=true \
// RUN:   -msimdgen-options -qP2OPT_vec_vwork_stack=false %s -o %t.static
// RUN: qxsim %t.static 250 | FileCheck %s --check-prefix=SHORT
// RUN: qx-clang -fsimdgen -O2 -w -floop-count=300 -msimdgen-options -qP2OPT_vec_vwork_static=true %s -o %t.either
// RUN: qxsim %t.either 250 | FileCheck %s --check-prefix=SHORT
// RUN: qxsim %t.either 1000 | FileCheck %s --check-prefix=LONG
#include <stdio.h>
#include <stdlib.h>

int x[3000], y[3000], z[3000];
unsigned out[64];

__attribute__((noinline)) void rows(long rows, long n) {
  for (long r = 0; r < rows; r++) {
    unsigned t = 2 + r;
    const long length = r & 1 ? n : 100;
    for (long i = 0; i < length; i++) {
      int v = x[i + r] * y[i] + z[i] * 3;
      t = t * t + v;
    }
    out[r] = t;
    if (out[r] == 12345) printf("!");
  }
}

int main(int argc, char** argv) {
  for (int i = 0; i < 3000; i++) x[i] = i % 7, y[i] = i % 5, z[i] = i % 3;
  rows(40, atol(argv[1]));
  unsigned s = 0;
  for (int r = 0; r < 40; r++) s = s * 31 + out[r];
  printf("%u\n", s);
}

// SHORT: 751424692
// LONG: 1341101895
