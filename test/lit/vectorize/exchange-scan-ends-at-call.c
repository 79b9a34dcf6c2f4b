// The statement exchange looks at a loop's statements up to its first call: what stays scalar behind a vectorisable
// call does not make it reorder the loop, what stands before it does.
// RUN: qx-clang -fsimdgen -O2 -DAFTER -msimdgen-options -qP2OPT_vec_debug=DDP_exch_all -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s --check-prefix=AFTER
// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -qP2OPT_vec_debug=DDP_exch_all -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s --check-prefix=BEFORE

#include <math.h>

double a[1000], b[1000], c[1000];

#ifdef AFTER
// AFTER-NOT: Vstat Exchange
void scalar_after_call(int n) {
  for (int i = 0; i < n; i++) {
    a[i] = sin(b[i]);
    c[i + 1] = c[i] * c[i] + a[i];
  }
}

#else
// BEFORE: >>>>>>  Vstat Exchange Starts.  <<<<<<
// BEFORE: >>>>>>   Vstat Exchange Ends.   <<<<<<
void scalar_before_call(int n) {
  for (int i = 0; i < n; i++) {
    c[i + 1] = c[i] * c[i] + b[i];
    a[i] = sin(b[i]);
  }
}
#endif
