// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm -gline-tables-only %s -o %t.ll

// RUN: simdgen %t.ll -o %t.s -v --Zdebug -qP2OPT_show_major_states=true 2>&1 | FileCheck %s --check-prefix=STATES
// STATES: simdgen {{.*}} -v --Zdebug
// STATES: BEGIN MODULE
// STATES: Beginning module 1.
// STATES: EMIT MODULE ASSEMBLY
// STATES: Compiling: large
// STATES: Beginning routine 1 (1 relative to module 1).
// STATES: Compiling large.
// STATES: Beginning routine 2 (2 relative to module 1).
// STATES: Ending module 1.

// RUN: simdgen %t.ll -o %t.s -O2 -fdiag-vector=2 -mopt-limit-number-of-if-branches=1 2>&1 | FileCheck %s --check-prefix=GUARD
// RUN: simdgen %t.ll -o %t.s -O2 -fdiag-vector=2 -mopt-limit-number-of-insns=15 2>&1 | FileCheck %s --check-prefix=GUARD
// RUN: simdgen %t.ll -o %t.s -O2 -fdiag-vector=2 -mopt-limit-number-of-blocks=3 2>&1 | FileCheck %s --check-prefix=GUARD
// GUARD: 1011): {{.*}}life-cycle.c, line [[#@LINE+2]]: Too large to optimize
// GUARD-NOT: 1011
int large(int a, int b) {
  if (a) b++;
  if (b) a++;
  return a + b;
}

// A name may be of any length.
// RUN: sed "s/@small/@$(printf 'n%%.0s' $(seq 5000))/" %t.ll > %t.long.ll
// RUN: simdgen %t.long.ll -o %t.s && FileCheck %s --check-prefix=LONG < %t.s && qxas %t.s -o %t.o
// LONG: # ============ Begin {{n+}} ============
// LONG: # ============ End {{n+}} ============
int small(int a) { return a; }
