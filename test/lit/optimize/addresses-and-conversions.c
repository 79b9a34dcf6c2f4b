// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -mbasic-cg -qP2OPT_opt_level=1 -qP2OPT_show_graph_pre_phase3=true -o %t.s -x ir %t.ll 2>&1 \
// RUN:   | FileCheck %s

unsigned long g;
void call(void);

// CHECK-LABEL: LENTRY{{.*}} addresses
// CHECK: LEA{{.*}} addr(V.g)
// CHECK: LEA{{.*}} raddr(call)
// CHECK-NOT: addr(
unsigned long addresses(void) {
  g = 1;
  call();
  call();
  return g;
}

// CHECK-LABEL: LENTRY{{.*}} low_byte
// CHECK: LD2.NV.ND.I8
// CHECK-NOT: {{BANDOR|LSHIFT}}
// CHECK: ST2.NV.I8
void low_byte(unsigned char* to, unsigned long* from) { *to = *from; }
