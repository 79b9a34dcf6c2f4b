// The rewriting comes last at every level, also when the steps are separate jobs.

// No odd width may be computed in, and what is marked as used keeps its mark, which tells simdgen to keep it.
// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm %s -o - | FileCheck %s --implicit-check-not='{{ (i24|i65) }}'
// RUN: qx-clang -fsimdgen -O2 -S -emit-llvm %s -o - | FileCheck %s --implicit-check-not='{{ (i24|i65) }}'
// RUN: rm -rf %t && mkdir %t && cd %t && qx-clang -fsimdgen -S -emit-llvm -save-temps %s
// RUN: FileCheck %s --implicit-check-not='{{ (i24|i65) }}' < pipeline.ll

// CHECK: @only_named_in_a_section = internal global i32 3, section "table"
// CHECK: @llvm.compiler.used = {{.*(@only_named_in_a_section.*@only_named_in_assembly|@only_named_in_assembly.*@only_named_in_a_section)}}
// CHECK: define internal void @only_named_in_assembly
__attribute__((used)) static void only_named_in_assembly(void) {}
__attribute__((used, section("table"))) static int only_named_in_a_section = 3;

long sum(long n) {
  long s = 0;
  for (long i = 0; i < n; i++) s += i;
  return s;
}

struct tight {
  unsigned a : 20, b : 4;
  char next;
};
void bump(struct tight* p) { p->b++; }

// CHECK-LABEL: @magnitude
// CHECK: icmp slt i32 %[[X:[0-9]+]], 0
// CHECK: select i1 {{.*}}, i32 %[[X]]
int magnitude(int x) { return __builtin_abs(x); }
