// A routine over a limit is compiled without optimisation, and the next one with the settings of before.
// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm -gline-tables-only %s -o %t.ll
// RUN: simdgen %t.ll -o %t.s -O2 -fdiag-vector=2 -mopt-limit-number-of-if-branches=1 2>&1 | FileCheck %s
// CHECK: opt(1011): {{.*}}size-guard.c, line [[#@LINE+2]]: Too large to optimize
// CHECK-NOT: 1011
int large(int a, int b) {
  if (a) b++;
  if (b) a++;
  return a + b;
}

// CHECK: vec( 101): {{.*}}size-guard.c, line [[#@LINE+3]]: Vectorized loop.
double x[100];
void after(int n) {
  for (int i = 0; i < n; i++) x[i] = x[i] * 2.0;
}
