; A 1/0 value read only by a later condition hands that condition the mask it was chosen by: the guarded store runs
; under the AND of the two comparisons' masks, with no comparison of the 1/0 vector against zero.
; RUN: simdgen -O2 -qP2OPT_show_graph_post_vector=true -x ir %s -o %t.s 2>&1 | FileCheck %s

; CHECK-LABEL: Flow graph (post-vector):
; CHECK: VFMASK.NV.LT.F64 [[LESS:m[0-9]+]](I64)
; CHECK-NOT: VFMASK.NV.NE
; CHECK: VFMASK.NV.GT.F64 [[GUARD:m[0-9]+]](I64)
; CHECK-NOT: VFMASK.NV.NE
; CHECK: MAND.NV [[BOTH:m[0-9]+]](I64) [[LESS]](I64) [[GUARD]](I64)
; CHECK-NEXT: VSTORE.NV.{{.*}} V.x [[BOTH]](I64)

target datalayout = "e-m:e-i64:64-n32:64-S128-v64:64:64-v128:64:64-v256:64:64-v512:64:64-v1024:64:64-v2048:64:64-v4096:64:64-v8192:64:64-v16384:64:64"
target triple = "qx-unknown-linux-gnu"

@a = global [1000 x double] zeroinitializer
@b = global [1000 x double] zeroinitializer
@e = global [1000 x double] zeroinitializer
@x = global [1000 x double] zeroinitializer

define void @f(i64 %n) {
entry:
  br label %loop

loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds [1000 x double], [1000 x double]* @a, i64 0, i64 %i
  %va = load double, double* %pa
  %pb = getelementptr inbounds [1000 x double], [1000 x double]* @b, i64 0, i64 %i
  %vb = load double, double* %pb
  %pe = getelementptr inbounds [1000 x double], [1000 x double]* @e, i64 0, i64 %i
  %ve = load double, double* %pe
  %p = fcmp olt double %va, %vb
  %g = fcmp ogt double %ve, 0.0
  br i1 %g, label %inner, label %latch

inner:
  br i1 %p, label %store, label %latch

store:
  %px = getelementptr inbounds [1000 x double], [1000 x double]* @x, i64 0, i64 %i
  store double %va, double* %px
  br label %latch

latch:
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop

exit:
  ret void
}
