// A block that reads through a pointer runs only if its mask holds an element. Without the test of a zero trip
// count, a strip may have none, and the mask's count is then taken as zero whatever the mask holds.
// RUN: qx-clang -fsimdgen -O2 -S %s -o - 2>&1 | FileCheck %s --check-prefix=TESTED
// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -qP2OPT_vec_loop_zero_check=false -S %s -o - 2>&1 | FileCheck %s

double a[1000];
int x[1000];
double* volatile nowhere;

void f(int n) {
  double* p = nowhere;
  for (int i = 0; i < n; i++)
    if (x[i] > 5000) a[i] = *p;
}

// TESTED: pcvm	[[COUNT:%s[0-9]+]],%vm
// TESTED-NOT: cmov.w.ne
// TESTED: brge.w	0,[[COUNT]],

// CHECK: pcvm	[[COUNT:%s[0-9]+]],%vm
// CHECK-NEXT: cmov.w.ne	[[SELECTED:%s[0-9]+]],[[COUNT]],
// CHECK: brge.w	0,[[SELECTED]],
