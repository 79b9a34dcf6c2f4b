// Directives whose effect shows in the code: an array named by vreg (pvreg for packed loops) lives in a vector
// register in the loops that use it; a loop marked shortloop runs as one strip, without asking for the vector length
// or branching back; vovertake lets a scatter be overtaken, vob waits for the vector stores at the loop's end; novwork
// and a small vwork_max_size leave a loop whole that would be divided into a vector and a scalar part.
// RUN: qxc -O2 -fdiag-vector=3 %s -o %t.s 2>&1 | FileCheck %s
// RUN: FileCheck --check-prefix=ASM %s < %t.s

double a[600], b[600], out[256];
int idx[600];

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

float g[600], packed_out[512];

// pvreg does the same for a packed loop's array.
void in_packed_register(void) {
  float v[512];
#pragma _ORX pvreg(v)
#pragma _ORX packed_vector
  for (int i = 0; i < 512; i++) v[i] = g[i] * 2;
  // CHECK: dtl({{.*}}, line [[@LINE-1]]: Replaced with vector register.: v
#pragma _ORX packed_vector
  for (int i = 0; i < 512; i++) packed_out[i] = v[i];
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

void overtaken(int n) {
#pragma _ORX vovertake
  for (int i = 0; i < n; i++) a[idx[i]] = b[i];
}

void scattered(int n) {
  for (int i = 0; i < n; i++) a[idx[i]] = b[i];
}

void ordered(int n) {
#pragma _ORX vob
  for (int i = 0; i < n; i++) a[i] = b[i] + 1;
}

void divided(void) {
  for (int i = 0; i < 600; i++) a[idx[i]] += 1;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Partially vectorized loop.
}

void whole(void) {
#pragma _ORX novwork
  for (int i = 0; i < 600; i++) a[idx[i]] += 1;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Unvectorized loop.
  // CHECK: vec({{.*}}, line [[@LINE-2]]: "novwork" is specified.
#pragma _ORX vwork_max_size(8)
  for (int i = 0; i < 600; i++) a[idx[i]] += 1;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Unvectorized loop.
}

// ASM-LABEL: short_loop:
// ASM-NOT: smvl
// ASM-NOT: br.l
// ASM: .size short_loop
// ASM-LABEL: strips:
// ASM: smvl
// ASM: br.l
// ASM: .size strips
// ASM-LABEL: overtaken:
// ASM: vsc.ot
// ASM-LABEL: scattered:
// ASM-NOT: vsc.ot
// ASM: vsc
// ASM-NOT: svob
// ASM-LABEL: ordered:
// ASM: svob
// ASM: .size ordered
