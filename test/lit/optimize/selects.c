// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -mbasic-cg -mcond-move-if -qP2OPT_show_graph_post_select=true -o %t.s -x ir %t.ll 2>&1 | FileCheck %s
// RUN: simdgen -O2 -mbasic-cg -qP2OPT_show_graph_post_select=true -o %t.s -x ir %t.ll 2>&1 \
// RUN:   | FileCheck %s --check-prefix=OFF --implicit-check-not=SLCT
// OFF: IF_EQT

// CHECK-LABEL: LENTRY{{.*}} diamond
// CHECK-NOT: IF_
// CHECK: SLCT_EQT{{.*}} 1=0x1(I64) 2=0x2(I64)
// CHECK-NOT: IF_
// CHECK: LRET
unsigned long diamond(unsigned long c) {
  unsigned long x;
  if (c == 0) x = 1; else x = 2;
  return x;
}

// CHECK-LABEL: LENTRY{{.*}} with_load
// CHECK: IF_REL
// CHECK-NOT: SLCT
unsigned long with_load(unsigned long a, unsigned long* p) {
  if (a < 4) a = *p;
  return a;
}
