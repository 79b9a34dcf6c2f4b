// Each first-order recurrence becomes one iteration instruction. A lone subtracted term takes the subtracting form; a
// variable subtracted from a term is multiplied by -1, or has its factor negated. One that ends in a multiplication is
// taken where it runs through the array that it stores.
// RUN: qx-clang -fsimdgen -O2 -ffp-contract=off -msimdgen-options -qP2OPT_show_graph_post_vector=true -S %s -o %t.s \
// RUN:   2>&1 | FileCheck %s --implicit-check-not=VFI

double a[1001], p[1000], m[1000];
#define J for (int j = 0; j < n; j++)

// CHECK-LABEL: Flow graph (post-vector)
// CHECK: VFIA.NV.F64
void plus_term(int n) { double x = 1; J { x = x + p[j]; a[j] = x; } }
// CHECK-LABEL: Flow graph (post-vector)
// CHECK-NOT: VNEG
// CHECK: VFIS.NV.F64
void minus_term(int n) { double x = 1; J { x = x - p[j]; a[j] = x; } }
// CHECK-LABEL: Flow graph (post-vector)
// CHECK: VBRD.NV.F64 [[MINUS_ONE:v[0-9]+]](F64) -1=0xbff0000000000000(F64)
// CHECK: VFIMA.NV.F64 {{v[0-9]+}}(F64) {{t[0-9]+}}(F64) [[MINUS_ONE]](F64)
void from_term(int n) { double x = 1; J { x = p[j] - x; a[j] = x; } }
// CHECK-LABEL: Flow graph (post-vector)
// CHECK: VFIM.NV.F64
void times_factor(int n) { J a[j + 1] = a[j] * m[j]; }
// CHECK-LABEL: Flow graph (post-vector)
// CHECK: VFIAM.NV.F64
void plus_then_times(int n) { J a[j + 1] = (a[j] + p[j]) * m[j]; }
// CHECK-LABEL: Flow graph (post-vector)
// CHECK: VFISM.NV.F64
void minus_then_times(int n) { J a[j + 1] = (a[j] - p[j]) * m[j]; }
// CHECK-LABEL: Flow graph (post-vector)
// CHECK: VFIMA.NV.F64
void times_then_plus(int n) { double x = 1; J { x = x * m[j] + p[j]; a[j] = x; } }
// CHECK-LABEL: Flow graph (post-vector)
// CHECK: VFIMS.NV.F64
void times_then_minus(int n) { double x = 1; J { x = x * m[j] - p[j]; a[j] = x; } }
// CHECK-LABEL: Flow graph (post-vector)
// CHECK: VNEG.NV.F64 [[NEGATED:v[0-9]+]](F64)
// CHECK: VFIMA.NV.F64 {{v[0-9]+}}(F64) {{t[0-9]+}}(F64) [[NEGATED]](F64)
void term_minus_times(int n) { double x = 1; J { x = p[j] - x * m[j]; a[j] = x; } }
// A recurrence that divides is none of them.
// CHECK-LABEL: Flow graph (post-vector)
void over_factor(int n) { J a[j + 1] = a[j] / m[j]; }
