// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -mbasic-cg -qP2OPT_show_graph_post_rvd=true -o %t.s -x ir %t.ll 2>&1 | FileCheck %s

int g;
volatile int port;
void call(void);

// CHECK-LABEL: TENTRY{{.*}} locals
// CHECK-NOT: {{LOAD|STORE}}
// CHECK: TRET
int locals(int a) {
  int b = a + 1;
  return a * b;
}

// The call keeps g in memory, but for the loop.
// CHECK-LABEL: TENTRY{{.*}} in_loop
// CHECK: SLOAD{{.*}} V.g
// CHECK-NOT: {{LOAD|STORE}}
// CHECK: IF_REL
// CHECK-NOT: LOAD
// CHECK: SSTORE{{.*}} V.g
// CHECK-NEXT: CALL
void in_loop(int n) {
  for (int i = 0; i < n; i++) g += i;
  call();
}

// CHECK-LABEL: TENTRY{{.*}} visible
// CHECK: SSTORE{{.*}} V.g
// CHECK: STSTORE
// CHECK: SLOAD{{.*}} V.g
// CHECK: SLOAD.MEM_VOL{{.*}} V.port
int visible(int* p) {
  g = 1;
  *p = 2;
  return g + port;
}
