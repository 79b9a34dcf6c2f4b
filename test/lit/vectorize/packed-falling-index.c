// A loop that runs downwards reads and writes its elements in falling order, so a packed loop may not take them as
// pairs that rise: its double loads and stores would write past the end and leave pairs in the wrong order.
// RUN: qx-clang -fsimdgen -O3 -mvector-packed -fdiag-vector=2 -msimdgen-options -qP2OPT_packed_double_load_store=true \
// RUN:   %s -o %t 2>&1 | FileCheck %s --check-prefix=DIAG
// RUN: qxsim %t | FileCheck %s
#include <stdio.h>

#define N 203
int up[N + 1], down[N];

__attribute__((noinline)) void fill(void) {
  for (int i = N - 1; i >= 0; i--) {
    up[i] = 1;
    down[i] = up[i + 1];
  }
}

int main(void) {
  for (int i = 0; i <= N; i++) up[i] = i + 5;
  fill();
  long sum = 0;
  for (int i = 0; i < N; i++) sum = sum * 5 + down[i] * (i + 1) + up[i] * (i + 2);
  printf("%ld %d %d\n", sum, down[0], down[N - 1]);
}

// DIAG-NOT: double load and store
// DIAG: Packed loop.: non-continuous stride
// DIAG-NOT: double load and store
// CHECK: {{^}}5036446149944766624 1 208{{$}}
