// What malformed `#pragma _ORX` lines report, where, and that the errors fail the compilation.
// RUN: %exits 1 qxc -O2 %s -o %t.s 2> %t.err
// RUN: FileCheck %s --input-file=%t.err --implicit-check-not="#3" --implicit-check-not="#1" --implicit-check-not="#6"

int n, v, w;
void f(void);

void loops(double* a) {
// CHECK: orx-messages.c:[[@LINE+1]]:{{[0-9]+}}: error #3134: expected end of pragma
#pragma _ORX vector always
  for (int i = 0; i < n; i++) a[i] = 0;
// CHECK: orx-messages.c:[[@LINE+1]]:{{[0-9]+}}: warning #3136: unrecognized _ORX pragma
#pragma _ORX vectorise
  for (int i = 0; i < n; i++) a[i] = 0;
// CHECK: orx-messages.c:[[@LINE+1]]:{{[0-9]+}}: warning #3136: unrecognized _ORX pragma
#pragma _ORX parallel sections
  for (int i = 0; i < n; i++) a[i] = 0;
// CHECK: orx-messages.c:[[@LINE+1]]:{{[0-9]+}}: warning #661: expected an integer constant
#pragma _ORX unroll(n)
  for (int i = 0; i < n; i++) a[i] = 0;
// CHECK: orx-messages.c:[[@LINE+1]]:{{[0-9]+}}: error #125: expected a "("
#pragma _ORX loop_count 4
  for (int i = 0; i < n; i++) a[i] = 0;
// CHECK: orx-messages.c:[[@LINE+1]]:{{[0-9]+}}: error #18: expected a ")"
#pragma _ORX vector_threshold(4
  for (int i = 0; i < n; i++) a[i] = 0;
// CHECK: orx-messages.c:[[@LINE+1]]:{{[0-9]+}}: error #20: identifier "m" is undefined
#pragma _ORX retain(m)
  for (int i = 0; i < n; i++) a[i] = 0;
#pragma _ORX vreg(v)
  for (int i = 0; i < n; i++) a[i] = v;
// CHECK: orx-messages.c:[[@LINE+1]]:{{[0-9]+}}: error #3178: "v" is already specified by vreg directive
#pragma _ORX pvreg(v)
  for (int i = 0; i < n; i++) a[i] = v;
// Accepted and recorded as nothing.
#pragma _ORX options -O3 anything
#pragma _ORX parallel for private(w)
  for (int i = 0; i < n; i++) a[i] = 0;
}

// CHECK: orx-messages.c:[[@LINE+1]]:{{[0-9]+}}: error #3155: expected function name
#pragma _ORX intrinsic n
// CHECK: orx-messages.c:[[@LINE+1]]:{{[0-9]+}}: error #3135: unexpected end of pragma
#pragma _ORX intrinsic
void g(void);
