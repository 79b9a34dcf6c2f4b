// With automatic parallelisation the clauses of concurrent and parallel for are read.
// RUN: %exits 1 qxc -O2 -mparallel %s -o %t.s 2> %t.err
// RUN: FileCheck %s --input-file=%t.err --implicit-check-not="#"

int n, w;

void loops(double* a) {
// CHECK: parallel-messages.c:[[@LINE+1]]:{{[0-9]+}}: error #3134: expected end of pragma
#pragma _ORX parallel for private(w), schedule(dynamic)
  for (int i = 0; i < n; i++) a[i] = 0;
// CHECK: parallel-messages.c:[[@LINE+1]]:{{[0-9]+}}: error #3139: expected _ORX clause
#pragma _ORX concurrent lastprivate(w)
  for (int i = 0; i < n; i++) a[i] = 0;
// CHECK: parallel-messages.c:[[@LINE+2]]:{{[0-9]+}}: warning #3147: expected schedule kind
// CHECK: parallel-messages.c:[[@LINE+1]]:{{[0-9]+}}: error #3134: expected end of pragma
#pragma _ORX concurrent schedule(guided)
  for (int i = 0; i < n; i++) a[i] = 0;
// CHECK: parallel-messages.c:[[@LINE+2]]:44: error #31: expression must have integral type
// CHECK: parallel-messages.c:[[@LINE+1]]:47: error #3134: expected end of pragma
#pragma _ORX parallel for schedule(static, 1.5)
  for (int i = 0; i < n; i++) a[i] = 0;
#pragma _ORX parallel for private(w) schedule(dynamic, 4)
  for (int i = 0; i < n; i++) a[i] = 0;
}
