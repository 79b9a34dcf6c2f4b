// A parameter's run-time bounds are computed once on entry in the C output too: its prototypes leave them
// unspecified, its definition computes them from the parameters, and a bound whose computation has effects is not
// computed a second time in the body.

// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qxc -O2 -Zgenerate_opt_c %s -o bounds.s 2>/dev/null
// RUN: FileCheck %s --input-file=c-output-parameter-bounds.opt.c
// RUN: clang -w c-output-parameter-bounds.opt.c -o from-c-output && ./from-c-output | FileCheck %s --check-prefix=ANSWER
// RUN: clang -w %s -o host && ./host | FileCheck %s --check-prefix=ANSWER

// CHECK: static int first(int (*)[*]);
// CHECK: static long total(int, long (*)[*][*], int);
// CHECK: static int first(int (*rows)[((long)(width()))])
// CHECK: static long total(int m, long (*rows)[((long)m)][((long)levels)], int k)
// ANSWER: 5 1 215

#include <stdio.h>

static int calls;
static volatile int levels = 3;

static int width(void) { return ++calls, 4; }

static int first(int (*rows)[width()]) { return rows[1][0] + (int)(sizeof *rows / sizeof **rows) - 4; }

static long total(int m, long (*rows)[m][levels], int k) {
  long s = 0;
  for (int i = 0; i < k; i++)
    for (int j = 0; j < m; j++)
      for (int l = 0; l < levels; l++) s += rows[i][j][l] * (i + j + l);
  return s + (long)sizeof(*rows);
}

int main(void) {
  int m[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  long cube[2][2][3];
  for (int i = 0; i < 12; i++) ((long*)cube)[i] = i;
  int answer = first(m);
  printf("%d %d %ld\n", answer, calls, total(2, cube, 2));
  return 0;
}
