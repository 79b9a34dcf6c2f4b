// The C library's math routines are the back end's builtins, so that loops that call them are vectorised. A routine
// that may set errno stays the library's while fast math is off, and so does one that the unit defines itself.
// RUN: qxc -O2 -fdiag-vector=2 %s -o %t.s 2>&1 | FileCheck --check-prefix=FAST %s
// RUN: FileCheck --check-prefix=FAST-ASM %s < %t.s
// RUN: FileCheck --check-prefix=ADDRESS %s < %t.s
// RUN: qxc -O2 -fno-fast-math -fdiag-vector=2 %s -o %t-exact.s 2>&1 | FileCheck --check-prefix=EXACT %s
// RUN: FileCheck --check-prefix=EXACT-ASM %s < %t-exact.s
// -fno-builtin keeps every routine the library's, as clang's driver means it; the last of it and -fbuiltin counts.
// RUN: qxc -O2 -fno-builtin -fdiag-vector=2 %s -o %t-none.s 2>&1 | FileCheck --check-prefix=NONE %s
// RUN: qxc -O2 -fno-builtin -fbuiltin -fdiag-vector=2 %s -o %t-again.s 2>&1 | FileCheck --check-prefix=FAST %s
// RUN: qxc -O2 -fno-builtin-fabs -fdiag-vector=2 %s -o %t-one.s 2>&1 | FileCheck --check-prefix=ONE %s
#include <math.h>

double a[600], b[600];

void exponent(void) {
  for (int i = 0; i < 600; i++) a[i] = exp(b[i]) + sqrt(b[i]);
  // FAST: vec({{.*}}, line [[@LINE-1]]: Vectorized loop.
  // EXACT: vec({{.*}}, line [[@LINE-2]]: Unvectorized loop.
  // EXACT: vec({{.*}}, line [[@LINE-3]]: Vectorization obstructive function reference.: exp
}

// fabs and floor never set errno.
void magnitude(void) {
  for (int i = 0; i < 600; i++) a[i] = fabs(b[i]) + floor(b[i]);
  // FAST: vec({{.*}}, line [[@LINE-1]]: Vectorized loop.
  // EXACT: vec({{.*}}, line [[@LINE-2]]: Vectorized loop.
  // NONE: vec({{.*}}, line [[@LINE-3]]: Unvectorized loop.
  // NONE: vec({{.*}}, line [[@LINE-4]]: Vectorization obstructive function reference.: fabs
  // ONE: vec({{.*}}, line [[@LINE-5]]: Unvectorized loop.
  // ONE: vec({{.*}}, line [[@LINE-6]]: Vectorization obstructive function reference.: fabs
}

// fmod stays the library's also under fast math: no straight sequence is exact for every quotient.
void remainder_of(void) {
  for (int i = 0; i < 600; i++) a[i] = fmod(b[i], 3.0);
  // FAST: vec({{.*}}, line [[@LINE-1]]: Unvectorized loop.
  // FAST: vec({{.*}}, line [[@LINE-2]]: Vectorization obstructive function reference.: fmod
  // EXACT: vec({{.*}}, line [[@LINE-3]]: Unvectorized loop.
  // EXACT: vec({{.*}}, line [[@LINE-4]]: Vectorization obstructive function reference.: fmod
}

double cbrt(double x) { return x / 3; }

void own(void) {
  for (int i = 0; i < 600; i++) a[i] = cbrt(b[i]);
  // FAST: vec({{.*}}, line [[@LINE-1]]: Unvectorized loop.
  // FAST: vec({{.*}}, line [[@LINE-2]]: Vectorization obstructive function reference.: cbrt
}

// FAST-ASM: __vec_exp
// EXACT-ASM-NOT: __vec_exp
// EXACT-ASM: {{[^_]}}exp
// EXACT-ASM: fmod

// The address of a routine is the library's.
double (*library_cos)(double) = cos;
// ADDRESS-NOT: __fast_cos
// ADDRESS: library_cos:
// ADDRESS-NEXT: .long cos
// ADDRESS-NOT: __fast_cos
