; RUN: simdgen -O2 -mbasic-cg -mno-vector -qP2OPT_show_graph_post_dep_invoke_opt=true -o %t.s -x ir %s 2>&1 | FileCheck %s
target triple = "qx-unknown-linux-gnu"

; CHECK-LABEL: TENTRY{{.*}} invariant
; CHECK: (Post PEEPHOLE_Optimization16)
; CHECK-NOT: LOOP_BEGIN
; CHECK-NOT: IF_
; CHECK: AST.NV.I64 7=
; CHECK: BBLOCK
; CHECK-NOT: AST
; CHECK: (Post {{.*}})
define void @invariant([8 x i64]* %p, i64 %n) {
entry:
  br label %body
body:
  %i = phi i64 [0, %entry], [%next, %body]
  %element = getelementptr [8 x i64], [8 x i64]* %p, i64 0, i64 3
  store i64 7, i64* %element, align 8
  %next = add i64 %i, 1
  %more = icmp ult i64 %next, %n
  br i1 %more, label %body, label %done
done:
  ret void
}

; CHECK-LABEL: TENTRY{{.*}} volatile_stores
; CHECK: (Post PEEPHOLE_Optimization16)
; CHECK-NOT: AST
; CHECK: BBLOCK 1:
; CHECK: AST.MEM_VOL.I64 1=
; CHECK-NOT: BBLOCK
; CHECK: AST.MEM_VOL.I64 2=
; CHECK-NOT: BBLOCK
; CHECK: IF_
define void @volatile_stores([8 x i64]* %p, i64 %n) {
entry:
  br label %body
body:
  %i = phi i64 [0, %entry], [%next, %body]
  %element = getelementptr [8 x i64], [8 x i64]* %p, i64 0, i64 3
  store volatile i64 1, i64* %element, align 8
  store volatile i64 2, i64* %element, align 8
  %next = add i64 %i, 1
  %more = icmp ult i64 %next, %n
  br i1 %more, label %body, label %done
done:
  ret void
}
