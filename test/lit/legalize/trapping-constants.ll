; A division in a constant expression that a PHI node takes from a block that branches is computed on that edge alone,
; where the other ways out may rule the trap out; the edges of a computed goto are left as they are.

; RUN: qx-clang -w -O0 -S -emit-llvm %s -o - | FileCheck %s

@g = global i32 0

; CHECK-LABEL: define i64 @guarded(
; CHECK:       entry:
; CHECK-NOT:   sdiv
; CHECK:       br i1 %zero, label %[[EDGE:.*]], label %more
; CHECK:       [[EDGE]]:
; CHECK-NEXT:  %[[Q:.*]] = sdiv i64 1, ptrtoint (i32* @g to i64)
; CHECK-NEXT:  br label %join
; CHECK:       join:
; CHECK-NEXT:  phi i64 [ %[[Q]], %[[EDGE]] ], [ 0, %more ]
define i64 @guarded() {
entry:
  %zero = icmp ne i64 ptrtoint (i32* @g to i64), 0
  br i1 %zero, label %join, label %more
more:
  br label %join
join:
  %r = phi i64 [ sdiv (i64 1, i64 ptrtoint (i32* @g to i64)), %entry ], [ 0, %more ]
  ret i64 %r
}

; CHECK-LABEL: define i64 @computed(
; CHECK:       entry:
; CHECK:       %[[Q:.*]] = sdiv i64 1, ptrtoint (i32* @g to i64)
; CHECK-NEXT:  indirectbr i8* %to, [label %join, label %more]
; CHECK:       join:
; CHECK-NEXT:  phi i64 [ %[[Q]], %entry ], [ 0, %more ]
define i64 @computed(i8* %to) {
entry:
  indirectbr i8* %to, [label %join, label %more]
more:
  br label %join
join:
  %r = phi i64 [ sdiv (i64 1, i64 ptrtoint (i32* @g to i64)), %entry ], [ 0, %more ]
  ret i64 %r
}
