; RUN: simdgen -O2 -mbasic-cg -mno-vector -qP2OPT_show_graph_post_dep_invoke_opt=true -o %t.s -x ir %s 2>&1 | FileCheck %s
target triple = "qx-unknown-linux-gnu"

; The guard in front of the loop stores once; the store of the loop moves into its pre-header, after the return.
; CHECK-LABEL: TENTRY{{.*}} invariant
; CHECK: (Post PEEPHOLE_Optimization16)
; CHECK-NOT: LOOP_BEGIN
; CHECK: AST.NV.I64 7=
; CHECK: LOOP_BEGIN
; CHECK-NOT: AST
; CHECK: LRET
; CHECK: AST.NV.I64 7=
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
; CHECK: LOOP_BEGIN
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
