// The processor's vector builtins are declared with their prototypes and expanded where they are called: the access
// options and the stride become the instruction's, and no call is left. Options of a kind that the builtin does not
// take stop the compilation.
// RUN: qxc -O0 %s -o - | FileCheck %s
// RUN: qxc -O0 -qP3OPT_cycle %s -o - | FileCheck %s --check-prefix=CYCLE
// RUN: %exits 1 qxc -O0 -DSTRIDES %s -o %t.s 2>&1 | FileCheck --check-prefix=STRIDES %s
// RUN: %exits 1 qxc -O0 -DUNKNOWN %s -o %t.s 2>&1 | FileCheck --check-prefix=UNKNOWN %s
// RUN: %exits 1 qxc -O0 -DMISMATCH %s -o %t.s 2>&1 | FileCheck --check-prefix=MISMATCH %s

long a[512], b[512];

void f(void) {
#ifdef STRIDES
  __builtin_qx_vstsl(__builtin_qx_vldsl(a, 8L, 16L), b);
#elif defined UNKNOWN
  __builtin_qx_vstsl(__builtin_qx_vldsl(a, 1.5), b);
#elif defined MISMATCH
  __builtin_qx_vstsl(__builtin_qx_vaddsi(__builtin_qx_vldsl(a), __builtin_qx_vldsl(b)), b);
#else
  __builtin_qx_vstsl(__builtin_qx_vaddsl(__builtin_qx_vldsl(a, 16L, -2), __builtin_qx_vldsl(b)), b, -2, -3);
#endif
}

// CHECK-LABEL: f:
// CHECK-NOT: bsic
// CHECK: vld.nc %v{{[0-9]+}},16,
// CHECK: vld %v{{[0-9]+}},8,
// CHECK: vadds.l
// CHECK: vst.nc.ot %v{{[0-9]+}},8,
// CHECK-NOT: bsic
// CHECK: .size f

// STRIDES: qxc: Internal Error: Two or more stride values are specified.
// UNKNOWN: qxc: Internal Error: Unknown argument is specified.
// MISMATCH: error: passing 'vr256sl' (vector of 256 'long' values) to parameter of incompatible type 'vr256si'

// A length set by itself has the line of its cycle to itself, which is empty without cycle comments.
void g(int n) { __builtin_qx_set_vlength(n); }

// CHECK-LABEL: g:
// CHECK:       lvl %s{{[0-9]+$}}
// CHECK-EMPTY:
// CYCLE-LABEL: g:
// CYCLE:       lvl %s{{[0-9]+}}{{$}}
// CYCLE-NEXT:  # cycle:{{[0-9]+$}}
