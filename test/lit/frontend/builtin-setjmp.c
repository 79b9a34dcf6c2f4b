// Both roads call the two routines that the module itself defines, and take the routine that sets the buffer out of
// the phases that would keep values in temps across the call.

// RUN: qxc -O2 -qP2OPT_show_major_states=true -qP1OPT_show_graph_post_il1_generator=true \
// RUN:   -qP2OPT_show_graph_post_rvd=true %s -o %t.qxc.s 2>&1 | FileCheck %s --check-prefix=IL
// RUN: FileCheck %s --check-prefix=ASM < %t.qxc.s
// They are local to the module.
// RUN: not grep -E "(globl|weak).*__orx_qx" %t.qxc.s

// RUN: qx-clang -fsimdgen -O2 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -qP2OPT_show_major_states=true -qP2OPT_show_graph_post_rvd=true %t.ll -o %t.s 2>&1 \
// RUN:   | FileCheck %s --check-prefix=PHASES
// RUN: FileCheck %s --check-prefix=ASM < %t.s

// Any value but the constant 1 is refused, on either road.
// RUN: not qxc -DVALUE=2 %s -o %t.s 2>&1 | FileCheck %s --check-prefix=VALUE
// RUN: not qx-clang -fsimdgen -DVALUE=2 -S %s -o %t.s 2>&1 | FileCheck %s --check-prefix=VALUE
// VALUE: error: argument to __builtin_longjmp must be a constant 1
// RUN: not qxc -DVALUE=n %s -o %t.s 2>&1 | FileCheck %s --check-prefix=VARIABLE
// VARIABLE: error: argument to '__builtin_longjmp' must be a constant integer

#ifndef VALUE
#define VALUE 1
#endif

void* buffer[5];

int plain(int n) { return n + 1; }
// IL-LABEL: Compiling plain.
// IL: Flow graph (post-rvd):
// PHASES-LABEL: Compiling plain.
// PHASES: Flow graph (post-rvd):

int lands(int n) {
  if (__builtin_setjmp(buffer)) return n;
  return plain(n);
}
// IL-LABEL: Flow graph (post-il1-generator):
// IL: CALL.{{.*}} 1 [SI32] [t{{[0-9]+}}(SI32)] 1 [P64] [t{{[0-9]+}}(P64)] [{{.*}}] __orx_qx_setjmp
// IL-LABEL: Compiling lands.
// IL-NOT: Flow graph
// IL: Ending routine
// PHASES-LABEL: Compiling lands.
// PHASES-NOT: Flow graph
// PHASES: Ending routine

void leaves(int n) { __builtin_longjmp(buffer, VALUE); }
// The value is not passed: the routine always gives 1.
// IL-LABEL: Flow graph (post-il1-generator):
// IL: CALL.{{.*}} 0 [] [] 1 [P64] [t{{[0-9]+}}(P64)] [{{.*}}] __orx_qx_longjmp

// ASM-LABEL: __orx_qx_setjmp:
// ASM-NEXT: st %fp,0(,%s0)
// ASM-NEXT: st %lr,8(,%s0)
// ASM-NEXT: st %sp,16(,%s0)
// ASM-NEXT: st %s18,24(,%s0)
// ASM-NEXT: or %s0,0,(0)1
// ASM-NEXT: b.l.t (,%lr)
// ASM-LABEL: __orx_qx_longjmp:
// ASM-NEXT: ld %lr,8(,%s0)
// ASM-NEXT: ld %fp,0(,%s0)
// ASM-NEXT: ld %sp,16(,%s0)
// ASM-NEXT: ld %s18,24(,%s0)
// ASM-NEXT: or %s0,1,(0)1
// ASM-NEXT: b.l.t (,%lr)
