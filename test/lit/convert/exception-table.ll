; The dispatcher and the table number the call sites alike, although control reaches the second invoke first.
; RUN: simdgen -mbasic-cg -qP1OPT_show_graph_post_il1_generator=true %s -o %t.s 2>&1 | FileCheck %s --check-prefix=IL
; RUN: FileCheck %s < %t.s

target triple = "qx-unknown-linux-gnu"

@A = external constant i8
@B = internal constant i8 0
declare i32 @__gxx_personality_sj0(...)
declare void @g()

; IL: IF_EQT.NV.EQ.I64 {{.*}} 1=
; IL: IF_EQT.NV.EQ.I64 {{.*}} 0=
define void @f() personality i32 (...)* @__gxx_personality_sj0 {
  br label %reached_first
written_first:
  invoke void @g() to label %end unwind label %catches
reached_first:
  invoke void @g() to label %written_first unwind label %filters
catches:
  landingpad {i8*, i32} cleanup catch i8* @A catch i8* null
  br label %end
filters:
  landingpad {i8*, i32} filter [1 x i8*] [i8* @B] filter [0 x i8*] zeroinitializer filter [2 x i8*] [i8* @A, i8* @B]
  br label %end
end:
  ret void
}

; CHECK: {{^}}__orx_qx_jmp_emulate0:
; CHECK: # ============ Begin LSDA for f ============
; CHECK-NEXT: .section .gcc_except_table,"a",@progbits
; CHECK-NEXT: .balign 4
; CHECK-NEXT: {{^}}GCC_except_table0:
; CHECK-NEXT: {{^}}.Lexception0:
; CHECK-NEXT: .byte 255
; CHECK-NEXT: .byte 0
; CHECK-NEXT: .uleb128 .Lttbase0-.Lttbaseref0
; CHECK-NEXT: {{^}}.Lttbaseref0:
; CHECK-NEXT: .byte 3
; CHECK-NEXT: .uleb128 .Lcst_end0-.Lcst_begin0
; CHECK-NEXT: {{^}}.Lcst_begin0:
; CHECK-NEXT: # Call Site Table
; CHECK-NEXT: Call Site 0
; CHECK-NEXT: .byte 0
; CHECK-NEXT: .byte 11
; CHECK-NEXT: Call Site 1
; CHECK-NEXT: .byte 1
; CHECK-NEXT: .byte 5
; CHECK-NEXT: {{^}}.Lcst_end0:
; CHECK-NEXT: # Actions Table

; The filters are -1, then -3 and -2 in its tail; each record points 3 bytes back.
; CHECK: Action Record 1
; CHECK-NEXT: .byte 127
; CHECK-NEXT: .byte 0
; CHECK-NEXT: Action Record 2
; CHECK-NEXT: .byte 125
; CHECK-NEXT: .byte 125
; CHECK-NEXT: Action Record 3
; CHECK-NEXT: .byte 126
; CHECK-NEXT: .byte 125
; CHECK-NEXT: Action Record 4
; CHECK-NEXT: .byte 0
; CHECK-NEXT: .byte 0
; CHECK-NEXT: Action Record 5
; CHECK-NEXT: .byte 3
; CHECK-NEXT: .byte 125
; CHECK-NEXT: Action Record 6
; CHECK-NEXT: .byte 1

; CHECK: Catch TypeInfos
; CHECK-NEXT: .long 0
; CHECK-NEXT: .long B
; CHECK-NEXT: .long A
; CHECK-NEXT: .Lttbase0:
; CHECK-NEXT: Filter TypeInfos
; CHECK-NEXT: .byte 1
; CHECK-NEXT: .byte 2
; CHECK-NEXT: .byte 0
; CHECK-NEXT: .balign 4
; CHECK-NEXT: # ============ End LSDA for f ============

; Only the table uses this variable.
; RUN: grep -q '^B:' %t.s
