// A divided loop keeps every iteration's values in work vectors on the stack. One whose count would make them larger
// than the stack can hold runs as written instead, and so does not stop with a stack overflow.
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -S %s -o - 2>%t.diag | FileCheck %s
// RUN: FileCheck %s --check-prefix=DIAG < %t.diag
#include <stdint.h>

// The vector piece computes the offsets of the elements, the scalar one the stores, which may overlap the loads.
// DIAG: Partially vectorized loop.
// CHECK-LABEL: wrapped_copy:
// CHECK: lea [[MOST:%s[0-9]+]],134217728
// CHECK: brgt.l {{%s[0-9]+}},[[MOST]],[[AS_WRITTEN:\.L[0-9.]+]]
// CHECK: [[AS_WRITTEN]]:
// CHECK-NOT: {{^[a-z_]+:}}
// CHECK: ldl.zx
// CHECK: stl
void wrapped_copy(int32_t* out, const int32_t* in, unsigned first, unsigned end) {
  for (unsigned i = first; i != end; i++) out[i & 1023] = in[i & 1023] + 1;
}
