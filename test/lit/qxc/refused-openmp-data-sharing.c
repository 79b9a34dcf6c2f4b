// A team of one runs each OpenMP construct where it stands, and what a construct makes private is put back after it;
// qxc refuses a private variable-length array, whose size it cannot set aside, rather than leave the construct's
// values in the original.
// RUN: %exits 1 qxc -fopenmp -O0 %s -o %t.s 2>&1 | FileCheck %s
// CHECK: qxc: Restriction: Not supported yet: a variable-length array made private by an OpenMP construct.

int g(int n) {
  int a[n];
  a[0] = 1;
#pragma omp parallel private(a)
  a[0] = 2;
  return a[0];
}
