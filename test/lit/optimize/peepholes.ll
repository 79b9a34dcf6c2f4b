; RUN: simdgen -O2 -mbasic-cg -mno-vector -qP2OPT_suppress_cse=true -qP2OPT_peephole_cse=true \
; RUN:   -qP2OPT_show_graph_post_dep_invoke_opt=true -o %t.s -x ir %s 2>&1 | FileCheck %s
target triple = "qx-unknown-linux-gnu"

; CHECK-LABEL: TENTRY{{.*}} straight
; CHECK: (Post PEEPHOLE_Optimization5_1)
; CHECK: GADD.NV.P64 {{.*}} 3 [
; CHECK: (Post PEEPHOLE_Optimization6)
; CHECK: LSHIFT.NV.ASHL.SI64 {{.*}} 3=0x3(SI32)
; CHECK: (Post PEEPHOLE_Optimization4)
; CHECK: ADD.NV.I64 [[SUM:t[0-9]+]]
; CHECK-NEXT: ASSIGN.NV.I64 {{.*}} [[SUM]]
; CHECK: (Post PEEPHOLE_Optimization9)
%record = type { i64, [8 x i64] }
define i64* @straight(%record* %p, i32 %narrow, i64 %a, i64 %b, i64* %out) {
  %one = add i64 %a, %b
  %two = add i64 %b, %a
  %product = mul i64 %one, %two
  store i64 %product, i64* %out, align 8
  %element = getelementptr %record, %record* %p, i64 0, i32 1, i32 %narrow
  ret i64* %element
}

; CHECK-LABEL: TENTRY{{.*}} loop
; CHECK: (Post PEEPHOLE_Optimization1)
; CHECK: GADD.NV.I64 [[I:t[0-9]+]](I64) 2 {{\[}}[[I]](I64),1=
; CHECK: (Post PEEPHOLE_Optimization19)
define void @loop(i64 %n) {
entry:
  br label %body
body:
  %i = phi i64 [0, %entry], [%next, %body]
  %next = add i64 %i, 1
  %more = icmp ult i64 %next, %n
  br i1 %more, label %body, label %done
done:
  ret void
}
