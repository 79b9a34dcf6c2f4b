; With the settings that let code move below splits, a branch is held while the comparison for the next branch has
; operands on their way; an operand that itself waits for the branch does not hold it. Here the address of the load
; comes in by the way that the branch opens.
; RUN: simdgen -O2 -msched-interblock -qP3OPT_allow_move_below_if=true -qP3OPT_allow_motion_below_splits=true -o %t.s -x ir %s
; RUN: FileCheck %s < %t.s
; CHECK: scan:
; CHECK: b.l.t
target triple = "qx-unknown-linux-gnu"

declare i32 @__gxx_personality_sj0(...)
declare void @setup(i8*)
declare i8* @step(i8*)

define i8* @scan(i8* %0, i1 %1) personality i32 (...)* @__gxx_personality_sj0 {
  invoke void @setup(i8* null)
          to label %5 unwind label %3

3:
  %4 = landingpad { i8*, i32 }
          cleanup
  resume { i8*, i32 } zeroinitializer

5:
  br label %6

6:
  %7 = tail call i8* @step(i8* null)
  br i1 true, label %8, label %6

8:
  br i1 %1, label %9, label %10

9:
  br label %10

10:
  %11 = phi i8* [ null, %9 ], [ %0, %8 ]
  %12 = load i8, i8* %11, align 1
  %13 = icmp eq i8 %12, 0
  br i1 %13, label %15, label %14

14:
  unreachable

15:
  ret i8* null
}
