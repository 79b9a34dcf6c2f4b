// A signed 32-bit counter is taken not to overflow, so its functions and comparisons can be widened.
// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -mbasic-cg -mno-vector --make-signed-integer -qP2OPT_show_graph_post_ivr2=true -o %t.s %t.ll 2>&1 \
// RUN:   | FileCheck %s
// RUN: qx-clang -fsimdgen %t.s -o %t && qxsim %t

long a[100];

// CHECK-LABEL: LENTRY{{.*}} fill
// CHECK: AST.NV.SI64 {{[^ ]+}} [[P:t[0-9]+]](P64) 0=0x0(SI64) 0=0x0(SI64)
// CHECK: GADD.NV.SI64 [[D:t[0-9]+]](SI64) 2 {{\[}}[[D]](SI64),4=0x4(SI64)]
// CHECK: IF_REL.NV.LT.SI64 {{[0-9.]+}} [[D]](SI64) 0=0x0(SI64)
void fill(int n) {
  for (int i = 0; 4 * i + 3 < n; i++) a[i] = n;
}

// In 32 bits the distance from the bound would overflow.
int far_from_bound(int i, int bound) {
  int count = 0;
  for (; i < bound; i++)
    if (++count == 9) break;
  return count;
}

int main(void) {
  fill(12);
  return a[2] != 12 || a[3] != 0 || far_from_bound(-5, 0x7fffffff) != 9;
}
