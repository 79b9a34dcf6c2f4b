// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -mbasic-cg -mno-vector -qP2OPT_show_graph_post_protect=true -o %t.s %t.ll 2>&1 \
// RUN:   | FileCheck %s --check-prefixes=CHECK,UNROLL
// RUN: simdgen -O2 -mbasic-cg -mno-vector -qP2OPT_show_graph_post_protect=true -o %t.s %t.ll \
// RUN:   -qP2OPT_unroll_delete_dead_loop_exits=false 2>&1 | FileCheck %s --check-prefixes=CHECK,EQUATION
// RUN: simdgen -O2 -mbasic-cg -mno-vector -qP2OPT_show_graph_post_aag=true -o %t.s %t.ll \
// RUN:   -qP2OPT_aag_require_known_init_for_iv=false 2>&1 | FileCheck %s --check-prefix=ASSERT

long a[100];

// CHECK-LABEL: LENTRY{{.*}} top_tested
// UNROLL: IF_REL.NV.LT.SI64
// EQUATION: IF_EQT.NV.NE.SI64
// CHECK: LOOP_BEGIN{{.*}} T F
// CHECK: IF_REL.NV.LT.SI64
void top_tested(long n) {
  for (long i = 0; i < n; i++) a[i] = i;
}

// It is not rotated, but gets its LOOP_BEGIN all the same.
// CHECK-LABEL: LENTRY{{.*}} runs_once
// CHECK: LOOP_BEGIN{{.*}} F F
// CHECK: GADD.NV.SI64 [[PAST:t[0-9]+]](SI64) 2 [10=0xa(SI64),1=0x1(SI64)]
// CHECK-NEXT: IF_EQT.NV.NE.SI64 {{.*}} [[PAST]](SI64)
// CHECK-NOT: IF_
// ASSERT-LABEL: LENTRY{{.*}} runs_once
// ASSERT: ASSERT_REL.NV.GE t{{[0-9]+}}(I64) 0=0x0(I64)
void runs_once(void) {
  long i = 0;
  do a[i] = 0;
  while (++i <= 10);
}

// CHECK-LABEL: LENTRY{{.*}} branches
// ASSERT-LABEL: LENTRY{{.*}} branches
// ASSERT-DAG: ASSERT_REL.NV.LE {{t[0-9]+}}(I64) t{{[0-9]+}}(I64)
// ASSERT-DAG: ASSERT_EQT.NV.EQ
// ASSERT-DAG: ASSERT_EQT.NV.NE
void branches(long i, long k) {
  do
    if (i == k) a[0] = 1;
    else a[i] = 2;
  while (--i);
}

// A known start is asserted as it stands, however large.
// ASSERT-LABEL: LENTRY{{.*}} starts_high
// ASSERT: ASSERT_REL.NV.GE t{{[0-9]+}}(I64) 20000=0x4e20(I64)
void starts_high(void) {
  long i = 20000;
  do a[i - 20000] = 0;
  while (++i <= 20010);
}

// A loop that tests at its bottom is guarded too unless it is known to run once: the guard is a copy of its first
// iteration, and the loop is entered after it.
// CHECK-LABEL: LENTRY{{.*}} from_unknown_start
// CHECK: LOOP_BEGIN{{.*}} T F
// UNROLL: IF_REL.NV.LT.SI64
// EQUATION: IF_EQT.NV.NE.SI64
// CHECK: LRET
// CHECK: AST.NV.I64
// CHECK: IF_REL.NV.LT.SI64
void from_unknown_start(long i, long n) {
  do a[i & 63] = 0;
  while (++i < n);
}
