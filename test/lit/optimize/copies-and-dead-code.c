// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -mbasic-cg -qP2OPT_opt_level=1 -qP2OPT_show_graph_post_phase2=true -o %t.s -x ir %t.ll 2>&1 \
// RUN:   | FileCheck %s

volatile unsigned long port;
unsigned long* escaped;

// CHECK-LABEL: LENTRY{{.*}} offsets
// CHECK-NOT: ASSIGN
// CHECK: ADD.NV.I64 {{.*}}=0xc(I64)
// CHECK-NOT: {{ADD|ASSIGN}}
// CHECK: LRET
unsigned long offsets(unsigned long a) {
  unsigned long b = a + 3, c = b, d = c + 4;
  return d + 5;
}

// CHECK-LABEL: LENTRY{{.*}} dead
// CHECK-NOT: {{MUL|IF_}}
// CHECK: LD.MEM_VOL
// CHECK-NOT: {{MUL|IF_|ST\.}}
// CHECK: LRET
void dead(unsigned long a) {
  unsigned long product = a * port, never = 0;
  if (never) *escaped = product;
}

// The two lives of x get a temp each.
// CHECK-LABEL: LENTRY{{.*}} webs
// CHECK-DAG: LCALL{{.*}} 1 [I64] {{\[}}[[FIRST:t[0-9]+]](I64)] {{.*}}raddr(one)
// CHECK-NOT: [[FIRST]](I64)] {{.*}}raddr(two)
// CHECK: raddr(two)
void one(unsigned long), two(unsigned long);
void webs(unsigned long c) {
  unsigned long x = 1;
  if (c) x = 2;
  one(x);
  x = 3;
  if (c > 5) x = 4;
  two(x);
}
