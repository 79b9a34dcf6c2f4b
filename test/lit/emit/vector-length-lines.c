// The lines of the vector length, of the prefetch, the element read and the vector copy, from the processor's builtins.
// A length set on its own has a line of its own after it, which holds only the cycle under the setting; a prefetch
// writes the distance, then the address, and sets no length; a copy is the OR with all lanes.
// RUN: qxc -O2 -S %s -o %t.s 2>/dev/null
// RUN: FileCheck %s --strict-whitespace < %t.s
// RUN: qxc -O2 -qP3OPT_cycle=true -S %s -o %t-cycle.s 2>/dev/null
// RUN: FileCheck %s --check-prefix=CYCLE --strict-whitespace < %t-cycle.s
// RUN: qx-clang -c %t.s -o %t.o && qx-clang -c %t-cycle.s -o %t-cycle.o

double a[512], b[512];

// CHECK-LABEL: length:
// CHECK:       {{^}}	svl	%s0{{$}}
// CYCLE-LABEL: length:
// CYCLE:       {{^}}	svl	%s0	#  cycle:{{[0-9]+$}}
long length(void) { return __builtin_qx_get_vlength(); }

// CHECK-LABEL: set_length:
// CHECK:       {{^}}	lvl	%s0{{$}}
// CHECK-EMPTY:
// CYCLE-LABEL: set_length:
// CYCLE:       {{^}}	lvl	%s0{{$}}
// CYCLE-NEXT:  {{^}}	#  cycle:{{[0-9]+$}}
void set_length(long n) {
  __builtin_qx_set_vlength(n);
  __builtin_qx_vstdf(__builtin_qx_vlddf(a), b);
}

// CHECK-LABEL: copy:
// CHECK:       {{^}}	lvl	100{{$}}
// CHECK-EMPTY:
// CHECK:       {{^}}	vld	[[V:%v[0-9]+]],8,%s{{[0-9]+}}{{$}}
// CHECK:       {{^}}	vor	[[C:%v[0-9]+]],(0)1,[[V]]{{$}}
// CHECK:       {{^}}	vst	[[C]],8,%s{{[0-9]+}}{{$}}
// CYCLE-LABEL: copy:
// CYCLE:       {{^}}	vor	%v{{[0-9]+}},(0)1,%v{{[0-9]+}}	#  cycle:{{[0-9]+$}}
void copy(void) {
  __builtin_qx_set_vlength(100L);
  __builtin_qx_vstdf(__builtin_qx_vassigndf(__builtin_qx_vlddf(a)), b);
}

// CHECK-LABEL: element:
// CHECK:       {{^}}	lvs	%s0,%v{{[0-9]+}}(3){{$}}
double element(void) { return __builtin_qx_lvsdf(__builtin_qx_vlddf(a), 3L); }

// CHECK-LABEL: prefetch:
// CHECK-NOT:   lvl
// CHECK-DAG:   {{^}}	pfchv	16,%s{{[0-9]+}}{{$}}
// CHECK-DAG:   {{^}}	pfchv	8,%s{{[0-9]+}}{{$}}
// CHECK-NOT:   lvl
// CHECK-LABEL: strides:
// CYCLE-LABEL: prefetch:
// CYCLE:       {{^}}	pfchv	{{8|16}},%s{{[0-9]+}}	#  cycle:{{[0-9]+$}}
void prefetch(void) {
  __builtin_qx_vpfchdf(a);
  __builtin_qx_vpfchdf(b, 16L);
}

// The distance between the elements of a load and a store stands before the address.
// CHECK:       {{^}}	vld	[[V:%v[0-9]+]],24,%s{{[0-9]+}}{{$}}
// CHECK:       {{^}}	vst	[[V]],16,%s{{[0-9]+}}{{$}}
void strides(void) { __builtin_qx_vstdf(__builtin_qx_vlddf(a, 24L), b, 16L); }
