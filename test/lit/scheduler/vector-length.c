// The length is loaded for the first of several operations, and again after a call.
// RUN: qx-clang -fsimdgen -O2 -S %s -o %t.s
// RUN: FileCheck %s --implicit-check-not=lvl < %t.s

// CHECK: lvl
// CHECK: vst
// CHECK: bsic
// CHECK: lvl
// CHECK: vst

double a[200], b[200], c[200];
void between(void);

void twice(void) {
  for (int i = 0; i < 200; i++) a[i] = b[i] * c[i] + b[i];
  between();
  for (int i = 0; i < 200; i++) b[i] = a[i] + c[i];
}
