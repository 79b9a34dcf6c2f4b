// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -mbasic-cg -mno-vector -fcse-after-vectorization -qP2OPT_show_graph_post_cse=true -o %t.s -x ir %t.ll \
// RUN:   > %t.dump 2>&1
// RUN: FileCheck %s --check-prefix=RUNS < %t.dump
// RUN: awk '/^Flow graph/ { shown = /cse#1/ } shown' %t.dump | FileCheck %s

// RUNS: (post-cse#0)
// RUNS: (post-cse#1)
// RUNS-NOT: (post-cse#2)
// RUNS: (post-cse#3)
// RUNS: (post-cse#4)
// RUNS: (post-cse#5)
// RUNS: (post-cse#2)

unsigned long table[100], other[100];
volatile unsigned long port;
void unknown(void);

// The product reaches the block after the branch, but not the one after the join.
// CHECK-LABEL: LENTRY{{.*}} chain
// CHECK-COUNT-2: GIMUL
// CHECK-NOT: GIMUL
unsigned long chain(unsigned long a, unsigned long b) {
  if (a * b > 9) port = b * a;
  return a * b;
}

// CHECK-LABEL: LENTRY{{.*}} forwarded
// CHECK-NOT: {{ALD|AST}}
// CHECK: AST.NV.I64 [[B:t[0-9]+]]
// CHECK-NOT: {{ALD|AST}}
// CHECK: LRET.NV 1 {{\[}}[[B]]
unsigned long forwarded(unsigned long i, unsigned long a, unsigned long b) {
  table[i] = a;
  table[i] = b;
  return table[i];
}

// Neither another array nor another element is in the way, but a pointer and a call are.
// CHECK-LABEL: LENTRY{{.*}} reloaded
// CHECK: ALD{{.*}}V.table
// CHECK-NOT: ALD
// CHECK: ST{{.*}} 3=
// CHECK: ALD{{.*}}V.table
// CHECK: TCALL
// CHECK: ALD{{.*}}V.table
unsigned long reloaded(unsigned long i, unsigned long* p) {
  unsigned long sum = table[i];
  other[i] = 1;
  table[i + 1] = 2;
  sum ^= table[i] >> 1;
  *p = 3;
  sum ^= table[i] >> 2;
  unknown();
  return sum ^ table[i];
}

// CHECK-LABEL: LENTRY{{.*}} device
// CHECK-COUNT-2: ST.MEM_VOL
// CHECK-COUNT-2: LD.MEM_VOL
void device(void) {
  port = 1;
  port = 1;
  port;
  port;
}

// The counter has an increment of its own, after the statements that read it.
// CHECK-LABEL: LENTRY{{.*}} counter
// CHECK: AST
// CHECK-NEXT: GADD.NV.I64 [[I:t[0-9]+]](I64) 2 {{\[}}[[I]](I64),1=
void counter(unsigned long n) {
  unsigned long i = 0;
  do {
    unsigned long next = i + 1;
    table[i] = other[next];
    i = next;
  } while (i < n);
}

// CHECK-LABEL: LENTRY{{.*}} folded
// CHECK-NEXT: SHIFT.NV.LSR.I32 [[Q:t[0-9]+]](I32) {{.*}} 3=
// CHECK-NEXT: GADD.NV.I32 [[D:t[0-9]+]](I32) 2 {{\[}}[[Q]](I32),6={{.*}} [F,T]
// CHECK-NEXT: SHIFT.NV.LSL.I32 {{.*}} [[D]](I32) 4=
// CHECK-NEXT: IF_EQT.NV.EQ.I32 {{.*}} 0=0x0(I32) 0=0x0(I32)
unsigned folded(unsigned x) {
  unsigned three = 3, eight = three + 5, y = x / eight - three;
  y = (y - three) * (eight * 2);
  if (three < eight) return y;
  return 0;
}
