// Threadprivate locals move to file scope under names of their own, even when two routines use one name, with their
// initial values, and the routines use the moved variables.
// RUN: qxc -O2 -fopenmp %s -o %t.s
// RUN: FileCheck %s --input-file=%t.s
// RUN: qxas %t.s -o %t.o

// CHECK:       .section .tdata
// CHECK:       threadprivate_locals_c_n:
// CHECK-NEXT:  .int 10
// CHECK-LABEL: next_a:
// CHECK:       threadprivate_locals_c_n@TLS
int next_a(void) {
  static int n = 10;
#pragma omp threadprivate(n)
  return n++;
}

// CHECK:       .section .tdata
// CHECK:       threadprivate_locals_c_n_2:
// CHECK-NEXT:  .int 20
// CHECK-LABEL: next_b:
// CHECK:       threadprivate_locals_c_n_2@TLS
int next_b(void) {
  static int n = 20;
#pragma omp threadprivate(n)
  return n++;
}
