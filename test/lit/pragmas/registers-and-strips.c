// An array named by vreg lives in a vector register in the loops that use it, and a loop marked shortloop runs as
// one strip, without asking for the vector length or branching back.
// RUN: qxc -O2 -fdiag-vector=3 %s -o %t.s 2>&1 | FileCheck %s
// RUN: FileCheck --check-prefix=ASM %s < %t.s

double a[600], b[600], out[256];

void in_register(void) {
  double v[256];
  for (int i = 0; i < 256; i++) v[i] = b[i];
  // CHECK: dtl({{.*}}, line [[@LINE-1]]: Replaced with vector register.: v
#pragma _ORX vreg(v)
  for (int i = 0; i < 256; i++) v[i] = v[i] * 2 + b[i];
  // CHECK: dtl({{.*}}, line [[@LINE-1]]: Replaced with vector register.: v
  for (int i = 0; i < 256; i++) out[i] = v[i];
  // CHECK: dtl({{.*}}, line [[@LINE-1]]: Replaced with vector register.: v
}

void in_memory(void) {
  double w[256];
  for (int i = 0; i < 256; i++) w[i] = b[i];
  for (int i = 0; i < 256; i++) w[i] = w[i] * 2 + b[i];
  for (int i = 0; i < 256; i++) out[i] = w[i];
  // CHECK-NOT: Replaced with vector register.: w
}

void short_loop(int n) {
#pragma _ORX shortloop
  for (int i = 0; i < n; i++) a[i] = b[i] * 2;
}

void strips(int n) {
  for (int i = 0; i < n; i++) a[i] = b[i] * 2;
}

// ASM-LABEL: short_loop:
// ASM-NOT: smvl
// ASM-NOT: br.l
// ASM: .size short_loop
// ASM-LABEL: strips:
// ASM: smvl
// ASM: br.l
// ASM: .size strips
