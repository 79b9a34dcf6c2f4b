; With every setting that lets code move across calls and branches, a node that waits for the register in which a
; call reads its argument goes on once the call has issued with the argument.
; RUN: simdgen -O2 -msched-interblock -qP3OPT_allow_move_above_call=true -qP3OPT_allow_move_below_call=true \
; RUN:   -qP3OPT_allow_move_above_if=true -qP3OPT_allow_move_below_if=true -qP3OPT_allow_motion_below_splits=true \
; RUN:   -qP3OPT_allow_motion_below_loop_exits=true -qP3OPT_allow_dismissable_loads=true -o %t.s -x ir %s
; RUN: FileCheck %s < %t.s
; CHECK: narrow:
; CHECK-COUNT-3: bsic
target triple = "qx-unknown-linux-gnu"


define i32 @narrow(fp128 %0, double %1, fp128 %2, i1 %3) {
  br label %6

5:                                                ; preds = %6
  br label %11

6:                                                ; preds = %6, %4
  %7 = fsub reassoc nnan ninf nsz arcp afn fp128 0xL00000000000000000000000000000000, undef
  %8 = fptrunc fp128 %0 to double
  %9 = tail call signext i32 (i8*, ...) undef(i8* null, double 0.000000e+00, double %1)
  %10 = icmp eq i64 0, 0
  br i1 true, label %5, label %6

11:                                               ; preds = %5
  br label %12

12:                                               ; preds = %11
  br label %13

13:                                               ; preds = %12
  br label %14

14:                                               ; preds = %13
  br label %15

15:                                               ; preds = %14
  br label %16

16:                                               ; preds = %15
  br label %17

17:                                               ; preds = %16
  br label %18

18:                                               ; preds = %17
  br label %19

19:                                               ; preds = %18
  br label %20

20:                                               ; preds = %19
  br label %21

21:                                               ; preds = %20
  br label %22

22:                                               ; preds = %21
  br label %23

23:                                               ; preds = %22
  br label %24

24:                                               ; preds = %23
  br label %25

25:                                               ; preds = %24
  br label %26

26:                                               ; preds = %25
  br label %27

27:                                               ; preds = %26
  %28 = load volatile fp128, fp128* null, align 16
  %29 = load volatile fp128, fp128* undef, align 16
  br label %30

30:                                               ; preds = %27
  %31 = load volatile fp128, fp128* undef, align 16
  br label %32

32:                                               ; preds = %30
  %33 = load volatile fp128, fp128* undef, align 16
  %34 = fcmp reassoc nnan ninf nsz arcp afn olt fp128 %0, 0xL00000000000000000000000000000000
  br i1 %3, label %35, label %37

35:                                               ; preds = %32
  %36 = tail call i32 (i8*, ...) undef(i8* null, i64 undef, i64 undef)
  br label %37

37:                                               ; preds = %35, %32
  %38 = fcmp reassoc nnan ninf nsz arcp afn olt fp128 undef, 0xL00000000000000000000000000000000
  br i1 %38, label %39, label %41

39:                                               ; preds = %37
  %40 = load volatile fp128, fp128* null, align 16
  br label %41

41:                                               ; preds = %39, %37
  ret i32 0
}



