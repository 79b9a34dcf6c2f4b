#include "Inputs/inlined.h"

double a[64], b[64];

static double above(double x) {
  return x * x + 1.0;
}

static void fill(int n);

void caller(int n) {
  for (int i = 0; i < n; i++)
    a[i] = above(b[i]) + scaled(b[i]);
  fill(n);
}

static void fill(int n) {
  for (int i = 0; i < n; i++)
    b[i] = 2.0;
}

int pick(int n) {
  if (n > 3)
    return 1;
  return 2;
}

void filled(int n) {
#include "Inputs/inlined-loop.inc"
}

// A routine's listing shows its own lines, from its header to its closing brace where the debug information holds
// it, and not those of the static callees above and below it or in a header, whose code was inlined into it. What
// such code reports stands at the call; what comes from another file at the routine's header.
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qx-clang -fsimdgen -O2 -S %s -o t.s -msimdgen-options -report-format -msimdgen-options -listing-file-name \
// RUN:   -msimdgen-options clang.L 2>&1 | FileCheck %s --check-prefix=STREAM
// RUN: FileCheck %s --strict-whitespace --check-prefix=CLANG < clang.L
// STREAM: vec( 101): {{.*}}inlined.c, line 12: Vectorized loop.
// STREAM: vec( 101): {{.*}}inlined.c, line 18: Vectorized loop.
// STREAM: vec( 101): {{.*}}Inputs{{/|\\}}inlined-loop.inc, line 1: Vectorized loop.
// CLANG:      FILE NAME: {{.*}}inlined.h
// CLANG:      FUNCTION NAME: caller
// CLANG-NEXT: FORMAT LIST
// CLANG-EMPTY:
// CLANG-NEXT: {{^}} LINE   LOOP       STATEMENT
// CLANG-EMPTY:
// CLANG-NEXT: {{^}}    11:            void caller(int n) {
// CLANG-NEXT: {{^}}    12: V            for (int i = 0; i < n; i++)
// CLANG-NEXT: {{^}}    13:          {{.}}     a[i] = above(b[i]) + scaled(b[i]);
// CLANG-NEXT: {{^}}    14: V            fill(n);
// CLANG-NEXT: {{^}}    15:            }
// CLANG-EMPTY:
// CLANG:      FUNCTION NAME: pick
// CLANG:      {{^}}    22:            int pick(int n) {
// CLANG:      {{^}}    26:            }
// CLANG-EMPTY:
// CLANG:      FUNCTION NAME: filled
// CLANG:      {{^}}    28: V          void filled(int n) {
// CLANG-NEXT: {{^}}    29:            #include "Inputs/inlined-loop.inc"
// CLANG-NEXT: {{^}}    30:            }
// CLANG-EMPTY:

// qxc, which inlines nothing here, gives the routines the same lines; it shows those of the included file too.
// RUN: qxc -O2 -report-format -listing-file-name qxc.L %s -o t.s
// RUN: FileCheck %s --strict-whitespace --check-prefix=QXC < qxc.L
// QXC:      FUNCTION NAME: caller
// QXC:      {{^}}    11:            void caller(int n) {
// QXC:      {{^}}    15:            }
// QXC-EMPTY:
// QXC:      FUNCTION NAME: pick
// QXC:      {{^}}    22:            int pick(int n) {
// QXC:      {{^}}    26:            }
// QXC-EMPTY:
// QXC:      FUNCTION NAME: filled
// QXC:      {{^}}    28:            void filled(int n) {
// QXC:      {{^}}    30:            }
// QXC-EMPTY:

// A diagnostic about a routine defined in a header names the header.
// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm %s -o t.ll
// RUN: simdgen t.ll -o t.s -O2 -fdiag-vector=2 -mopt-limit-number-of-if-branches=1 2>&1 | FileCheck %s --check-prefix=GUARD
// GUARD: 1011): {{.*}}Inputs{{/|\\}}inlined.h, line 5: Too large to optimize
