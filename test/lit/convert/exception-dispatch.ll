; After a long jump the dispatcher tests the call-site number against each invoke's in turn, and traps when none
; matched; a function without a personality only gets its table's variable.
; RUN: simdgen -mbasic-cg -qP1OPT_show_graph_post_il1_generator=true %s -o %t.s 2>&1 \
; RUN:   | grep -B4 -E 'SLOAD.MEM_VOL|IF_EQT.NV.EQ.I64 .* [012]=|__trap' | FileCheck %s
; RUN: FileCheck %s --check-prefix=ASM < %t.s
; RUN: simdgen -mbasic-cg --Zdebug %s -o %t.s 2>&1 | FileCheck %s --check-prefix=TRACE

target triple = "qx-unknown-linux-gnu"

declare i32 @__gxx_personality_sj0(...)
declare void @g()

; Three invokes to the landing pads P0, P1 and P0 again.
; CHECK: succs: [[P0:[0-9]+]] [[X1:[0-9]+]]
; CHECK-NEXT: stats:
; CHECK-NEXT: SLOAD.MEM_VOL
; CHECK-NEXT: IF_EQT.NV.EQ.I64 {{.*}} 0=0x0(I64)
; CHECK: BBLOCK [[X1]]:
; CHECK-NEXT: preds:
; CHECK-NEXT: succs: [[P1:[0-9]+]] [[X2:[0-9]+]]
; CHECK-NEXT: stats:
; CHECK-NEXT: IF_EQT.NV.EQ.I64 {{.*}} 1=0x1(I64)
; CHECK: BBLOCK [[X2]]:
; CHECK-NEXT: preds:
; CHECK-NEXT: succs: [[P0]] [[X3:[0-9]+]]
; CHECK-NEXT: stats:
; CHECK-NEXT: IF_EQT.NV.EQ.I64 {{.*}} 2=0x2(I64)
; CHECK: BBLOCK [[X3]]:
; CHECK-NEXT: preds:
; CHECK-NEXT: succs:{{$}}
; CHECK-NEXT: stats:
; CHECK-NEXT: CALL{{.*}} __trap
define void @f() personality i32 (...)* @__gxx_personality_sj0 {
  invoke void @g() to label %second unwind label %p0
second:
  invoke void @g() to label %third unwind label %p1
third:
  invoke void @g() to label %end unwind label %p0
p0:
  %a = landingpad {i8*, i32} cleanup
  br label %end
p1:
  %b = landingpad {i8*, i32} cleanup
  br label %end
end:
  ret void
}

; TRACE-LABEL: Complete exception handling
; TRACE-NOT: No exception handlers
; TRACE: Complete exception handling
; TRACE-NEXT: {{^  }}No exception handlers
define void @plain() {
  ret void
}

; The set-jump routine, then the table, after the function's code; the other function has neither.
; ASM: {{^}}__orx_qx_jmp_emulate0.ret_addr:
; ASM: {{^}}__orx_qx_jmp_emulate0:
; ASM: {{^}}.L.__orx_qx_jmp_emulate0.jmpdest:
; ASM: {{^}}GCC_except_table0:
; ASM-NOT: __orx_qx_jmp_emulate1
; ASM-NOT: {{^}}GCC_except_table1:
