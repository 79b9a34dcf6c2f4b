// The directives reach the records of the loops that they govern: a loop, the outermost or the innermost loops of a
// block, and the variables they name.
// RUN: qxc -O2 -qP1OPT_show_edg_il_post_opp=true %s -o %t.s 2>&1 | FileCheck %s

double a[100], b[100];
int v;

void f(int n) {
#pragma _ORX novector
  for (int i = 0; i < n; i++) a[i] = b[i];
  // CHECK:      kind: stmk_for
  // CHECK-NEXT: next:
  // CHECK-NEXT: position.seq: 10
  // CHECK:      orx-directive:
  // CHECK-EMPTY:
  // CHECK-NEXT: orx-directive@
  // CHECK-NEXT: novector: TRUE

#pragma _ORX unroll(2)
#pragma _ORX ivdep
  {
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) a[j] = b[i];
  }
  // CHECK:      kind: stmk_for
  // CHECK-NEXT: next:
  // CHECK-NEXT: position.seq: 22
  // CHECK:      orx-directive:
  // CHECK-EMPTY:
  // CHECK-NEXT: orx-directive@
  // CHECK-NEXT: unroll: 2
  // CHECK-EMPTY:
  // CHECK:      kind: stmk_for
  // CHECK-NEXT: next:
  // CHECK-NEXT: position.seq: 23
  // CHECK:      orx-directive:
  // CHECK-EMPTY:
  // CHECK-NEXT: orx-directive@
  // CHECK-NEXT: ivdep: TRUE
  // CHECK-EMPTY:

#pragma _ORX retain(v)
  for (int i = 0; i < n; i++) a[i] = v;
  // CHECK:      kind: stmk_for
  // CHECK-NEXT: next:
  // CHECK-NEXT: position.seq: 43
  // CHECK:      orx-directive:
  // CHECK-EMPTY:
  // CHECK-NEXT: orx-directive@
  // CHECK-NEXT: retain: func-scope il-entity-list-entry@
}
