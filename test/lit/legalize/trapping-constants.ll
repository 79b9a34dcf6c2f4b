; A division in a constant expression that a PHI node takes from a block that branches is computed on that edge alone,
; where the other ways out may rule the trap out. The edges of a computed goto keep their targets, so there the
; division divides by one where it would trap, its inner divisions first.

; RUN: qx-clang -w -O0 -S -emit-llvm %s -o - | FileCheck %s

@g = global i32 0
@h = global i32 0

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
; CHECK-NEXT:  %[[ZERO:.*]] = icmp eq i64 ptrtoint (i32* @g to i64), 0
; CHECK-NEXT:  %[[MINUS:.*]] = icmp eq i64 ptrtoint (i32* @g to i64), -1
; CHECK-NEXT:  %[[LEAST:.*]] = icmp eq i64 ptrtoint (i32* @h to i64), -9223372036854775808
; CHECK-NEXT:  %[[OVER:.*]] = and i1 %[[MINUS]], %[[LEAST]]
; CHECK-NEXT:  %[[TRAPS:.*]] = or i1 %[[ZERO]], %[[OVER]]
; CHECK-NEXT:  %[[BY:.*]] = select i1 %[[TRAPS]], i64 1, i64 ptrtoint (i32* @g to i64)
; CHECK-NEXT:  %[[Q:.*]] = sdiv i64 ptrtoint (i32* @h to i64), %[[BY]]
; CHECK-NEXT:  %[[SUM:.*]] = add i64 %[[Q]], 1
; CHECK-NEXT:  indirectbr i8* %to, [label %join, label %more]
; CHECK:       join:
; CHECK-NEXT:  phi i64 [ %[[SUM]], %entry ], [ 0, %more ]
define i64 @computed(i8* %to) {
entry:
  indirectbr i8* %to, [label %join, label %more]
more:
  br label %join
join:
  %r = phi i64 [ add (i64 sdiv (i64 ptrtoint (i32* @h to i64), i64 ptrtoint (i32* @g to i64)), i64 1), %entry ], [ 0, %more ]
  ret i64 %r
}
