// Without -O the driver gives simdgen no level, and simdgen's own default is -O2, as the user guide's table of levels
// says: a build without -O is optimised, with fast math.
// RUN: qx-clang -fsimdgen -S -emit-llvm %s -o %t.ll
// RUN: simdgen -x ir %t.ll -o %t.default.s && simdgen -O2 -x ir %t.ll -o %t.O2.s && simdgen -O1 -x ir %t.ll -o %t.O1.s
// RUN: cmp %t.default.s %t.O2.s && not cmp -s %t.default.s %t.O1.s
// RUN: qx-clang -### -fsimdgen -S %s 2>&1 | FileCheck %s
// CHECK: "-cc1" "-O1" "-ffast-math"
// CHECK: simdgen" "-o"

double dot(const double* restrict a, const double* restrict b, int n) {
  double sum = 0;
  for (int i = 0; i < n; i++) sum += a[i] * b[i];
  return sum;
}
