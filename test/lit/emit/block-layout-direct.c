// The direct generator lays a block's only-entered successor out right after it, with no branch and no stores between
// them; a block with more than one predecessor is branched to after the values live into it are stored, and starts
// from their slots; the first return block met as a laid-out successor comes last, just before the routine's end label.
// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -mbasic-cg -S %s -o - 2>/dev/null | FileCheck %s

int g(int);

// CHECK-LABEL: {{^}}f:
// CHECK:       .L_[[R:[0-9]+]].EoP:
// CHECK:       br{{[a-z]+}}.w {{.*}},.L_[[R]].[[LOOP:[0-9]+]]
// CHECK-NEXT:  br.l .L_[[R]].[[EXIT:[0-9]+]]
// CHECK-NEXT:  .L_[[R]].[[LOOP]]:
// CHECK-NOT:   br
// CHECK:       # spill
// CHECK-NOT:   {{^.L_|ld}}
// CHECK:       br.l .L_[[R]].[[HEAD:[0-9]+]]
// CHECK-NEXT:  .L_[[R]].[[HEAD]]:
// CHECK-NEXT:  # line [[@LINE+9]]
// CHECK-NEXT:  ld {{.*}} # restore
// CHECK:       .L_[[R]].[[EXIT]]:
// CHECK-NOT:   .L_[[R]].{{[0-9]+}}:
// CHECK:       b.l.t (,%lr)
// CHECK-NEXT:  .L_[[R]].EoE:
int f(int n, int *a) {
  int s = 0;
  for (int i = 0; i < n; i++) {
    if (a[i] > 0)
      s += a[i];
    else
      s -= g(i);
  }
  return s;
}

// Each routine numbers its labels anew, and ends with its own end label.
// CHECK-LABEL: {{^}}h:
// CHECK-NOT:   .L_[[R]].
// CHECK:       .L_[[H:[0-9]+]].EoP:
// CHECK:       b.l.t (,%lr)
// CHECK:       b.l.t (,%lr)
// CHECK-NEXT:  .L_[[H]].EoE:
int h(int x) { return x > 3 ? g(x) : x; }
