// RUN: qx-clang -fsimdgen -O2 -mvector-packed -msimdgen-options -mbasic-cg -S %s -o %t.s
// RUN: FileCheck %s < %t.s
// RUN: qx-clang -fsimdgen %t.s -o %t && qxsim %t | FileCheck %s --check-prefix=ANSWER

// A mask half is read in its pair's register, with no copy, where the pair dies there; the upper half of a pair that
// lives on is copied.
// CHECK:      pvfmk.s.up.gt [[UP:%vm[0-9]+]],%v{{[0-9]+}},{{%vm[0-9]+}}
// CHECK-NEXT: pvfmk.s.lo.gt [[LO:%vm[0-9]+]],
// CHECK-NEXT: andm [[EVEN:%vm[0-9]+]],%vm0,[[UP]]
// CHECK-NEXT: andm [[ODD:%vm[0-9]+]],%vm0,[[LO]]
// CHECK:      andm [[HIGH:%vm[0-9]+]],%vm0,[[EVEN]]
// CHECK-NEXT: vstu {{.*}},[[HIGH]]{{( |$)}}
// CHECK-NEXT: vstl {{.*}},[[ODD]]{{( |$)}}
// ANSWER: 0 0 2 4 0 -2 0 0 4 9 0 0 2 0 14
#include <stdio.h>

__attribute__((noinline)) void clamp(float *restrict a, const float *restrict b, int n) {
  for (int i = 0; i < n; i++)
    if (a[i] > 0 && b[i] < 3) a[i] = b[i] * 2;
}

int main(void) {
  float a[15], b[15];
  for (int i = 0; i < 15; i++) {
    a[i] = i % 3 == 1 ? 0 : i - 2 * (i % 4 == 3);
    b[i] = i % 5 - 1.0f;
  }
  clamp(a, b, 15);
  for (int i = 0; i < 15; i++) printf(i ? " %g" : "%g", a[i]);
  printf("\n");
  return 0;
}
