// -Zgenerate_opt_c writes the unit back as C that the host's compiler accepts and that computes what the source does,
// with a `#pragma _ORX` line before each loop that has directives of its own and the OpenMP pragmas as written.

// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qxc -O2 -fopenmp -Zgenerate_opt_c %s -o c-output.s 2>/dev/null
// RUN: FileCheck %s --input-file=c-output.opt.c
// RUN: clang -w c-output.opt.c -o from-c-output && ./from-c-output | FileCheck %s --check-prefix=ANSWER

// CHECK:      /* Translated by ORX C/C++ compiler (
// CHECK-NEXT: /* Translated by OPP dummy version. */
// A routine declared under another link name keeps it, or the host would call another routine.
// CHECK:      {{^}}int halved(int) __asm__("doubled");{{$}}
// CHECK:      {{^}}#pragma _ORX vreg(kept){{$}}
// A local array from a string is copied from a compound literal, whose initialiser is a list.
// CHECK:      __builtin_memcpy(&name, &(char [8]){"abcXXXX"}, sizeof
// CHECK:      {{^}}#pragma _ORX unroll(4){{$}}
// CHECK-NEXT: {{^}}#pragma _ORX novector{{$}}
// CHECK-NEXT: for (
// CHECK-NOT:  #pragma
// CHECK:      for (
// CHECK-NOT:  #pragma
// CHECK:      {{^}}#pragma omp for schedule(dynamic, 4) private(j,k){{$}}
// CHECK:      for (
// CHECK:      {{^}}#pragma omp ordered{{$}}
// ANSWER: 5050 3 abcXXXX 42

#include <stdio.h>

int values[101];

int halved(int) __asm__("doubled");
int doubled(int x) { return 2 * x; }

int main(void) {
  int total = 0, j = 0, k = 0;
  int kept[4] = {1, 2, 3};
  char name[] = "abcXXXX";
#pragma _ORX vreg(kept)
#pragma _ORX novector
#pragma _ORX unroll(4)
  for (int i = 0; i <= 100; i++) values[i] = i;
  for (int i = 0; i <= 100; i++) total += values[i];
#pragma omp for schedule(dynamic, 4) private(j, k)
  for (int i = 0; i < 3; i++) {
    j = i;
    k = j;
#pragma omp ordered
    kept[3] += 1;
  }
  printf("%d %d %s %d\n", total, kept[3], name, halved(21));
  return 0;
}
