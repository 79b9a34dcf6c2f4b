// The work area of a divided loop holds one element per iteration of every value that crosses from one piece to
// another. A static area is sized by the iteration count that the loop's directives give, or else that the bounds of
// the arrays it walks give, or else the default count; the routines of a module share one packet, as large as the
// largest need. On the stack the area is as long as the run: eight bytes per iteration for each such value.
// RUN: qxc -O2 -fdiag-vector=2 -qP2OPT_vec_vwork_static=true -qP2OPT_vec_vwork_stack=false %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s --check-prefix=DIAG
// RUN: FileCheck %s --check-prefix=STATIC < %t.s
// RUN: qxc -O2 %s -o - | FileCheck %s --check-prefix=STACK

double a[4000], c[4000];
long idx[4000];

// Two vectors of 8 bytes, for the 4000 iterations that the bounds allow.
void bounded(int n) {
  for (int i = 0; i < n; i++) {
    double t = a[i] * 2.0;
    c[idx[i]] += t;
  }
}
// DIAG: line [[@LINE-5]]: Partially vectorized loop.
// DIAG: line [[@LINE-6]]: Iteration count is assumed. Iteration count.: 4000

// The directive's count wins over the bounds.
void counted(int n) {
#pragma _ORX loop_count(300)
  for (int i = 0; i < n; i++) {
    double t = a[i] * 2.0;
    c[idx[i]] += t;
  }
}
// DIAG: line [[@LINE-5]]: Partially vectorized loop.
// DIAG: line [[@LINE-6]]: Iteration count is assumed. Iteration count.: 300

// Nothing tells the count.
void unknown(double* p, double* out, long* q, int n) {
  for (int i = 0; i < n; i++) {
    double t = p[i] * 2.0;
    out[q[i]] += t;
  }
}
// DIAG: line [[@LINE-5]]: Partially vectorized loop.
// DIAG: line [[@LINE-6]]: Iteration count is assumed. Iteration count.: 5000

// An index that runs down through a declared array takes no count from its bounds.
void downwards(int n) {
  for (int i = 3999; i > 3999 - n; i--) {
    double t = a[i] * 2.0;
    c[idx[i]] += t;
  }
}
// DIAG: line [[@LINE-5]]: Partially vectorized loop.
// DIAG: line [[@LINE-6]]: Iteration count is assumed. Iteration count.: 5000

// Too large for the limit that the directive sets: 100 iterations of two vectors take 1600 bytes.
void limited(void) {
#pragma _ORX vwork_max_size(1000)
  for (int i = 0; i < 100; i++) {
    double t = a[i] * 2.0;
    c[idx[i]] += t;
  }
}
// DIAG: line [[@LINE-5]]: Unvectorized loop.

// On the stack, an area of fixed size is given back after the loop as well, or a loop run again and again would use up
// the stack.
void fixed(void) {
  for (int i = 0; i < 100; i++) {
    double t = a[i] * 2.0;
    c[idx[i]] += t;
  }
}

// STATIC-LABEL: bounded:
// STATIC: lea {{%s[0-9]+}},_PVWORK_STATIC + 0x7d00@LO
// STATIC-LABEL: counted:
// STATIC: lea {{%s[0-9]+}},_PVWORK_STATIC + 0x960@LO
// STATIC: .size _PVWORK_STATIC,80000

// STACK-LABEL: bounded:
// STACK: muls.l [[PRODUCT:%s[0-9]+]],16,{{%s[0-9]+}}
// STACK: and [[BYTES:%s[0-9]+]],{{%s[0-9]+}},(60)1
// STACK: bsic %lr,(,%s12) # __grow_stack
// STACK: subs.l %s0,0,[[BYTES]]
// STACK-NEXT: lea %s12,__grow_stack@CALL_LO
// STACK-LABEL: fixed:
// STACK: lea %s0,1600
// STACK: bsic %lr,(,%s12) # __grow_stack
// STACK: lea [[FIXED:%s[0-9]+]],1600
// STACK-NEXT: subs.l %s0,0,[[FIXED]]
// STACK-NEXT: lea %s12,__grow_stack@CALL_LO
