// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -qP3OPT_inline=true -S %s -o %t.s
// RUN: FileCheck %s --implicit-check-not=.L.{{[0-9]+}}.{{[0-9]+}}__fast < %t.s
// Only the double-precision natural logarithm and square root are written in place; their siblings stay calls.

// CHECK-LABEL: ten:
// CHECK:       bsic %lr,(,%s12) # __fast_log10
double ten(double x) { return __builtin_log10(x); }

// CHECK-LABEL: two:
// CHECK:       bsic %lr,(,%s12) # __fast_log2
double two(double x) { return __builtin_log2(x); }

// CHECK-LABEL: single:
// CHECK:       bsic %lr,(,%s12) # __fast_sqrtf
float single(float x) { return __builtin_sqrtf(x); }
