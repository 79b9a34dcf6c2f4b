// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm -gline-tables-only %s -o %t.ll

// RUN: simdgen %t.ll -o %t.s -v --Zdebug -qP2OPT_show_major_states=true 2>&1 | FileCheck %s --check-prefix=STATES
// STATES: simdgen {{.*}} -v --Zdebug
// STATES: BEGIN MODULE
// STATES: Beginning module 1.
// STATES: EMIT MODULE ASSEMBLY
// STATES: BEGIN FUNCTION
// STATES-NEXT: Compiling: large
// STATES-NEXT: Mangled:   large
// STATES: Beginning routine 1 (1 relative to module 1).
// STATES: Compiling large.
// STATES: Ending routine 1 (1 relative to module 1).
// STATES: Compiling: small
// STATES: Beginning routine 2 (2 relative to module 1).
// STATES: Compiling small.
// STATES: Ending routine 2 (2 relative to module 1).
// STATES: Ending module 1.

// Under -v alone each function has one line of its name; only a trace adds the mangled one.
// RUN: simdgen %t.ll -o %t.s -v 2>&1 | FileCheck %s --check-prefix=VERBOSE --implicit-check-not=Mangled
// VERBOSE: Compiling: large
// VERBOSE-NEXT: Compiling: small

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

// A routine's banners are built in 4096 bytes: a name that fits them is written, a longer one stops the compilation.
// RUN: sed "s/@small/@$(printf 'n%%.0s' $(seq 4060))/" %t.ll > %t.long.ll
// RUN: simdgen %t.long.ll -o %t.s && FileCheck %s --check-prefix=LONG < %t.s && qxas %t.s -o %t.o
// LONG: # ============ Begin {{n+}} ============
// LONG: # ============ End {{n+}} ============
// RUN: sed "s/@small/@$(printf 'n%%.0s' $(seq 4070))/" %t.ll > %t.longer.ll
// RUN: rm -f %t.longer.s && { simdgen %t.longer.ll -o %t.longer.s 2>&1; echo status $?; } | FileCheck %s --check-prefix=LONGER
// RUN: test ! -e %t.longer.s
// LONGER: simdgen: Limit: Internal buffer overflow.
// LONGER-NEXT: status 255
int small(int a) { return a; }
