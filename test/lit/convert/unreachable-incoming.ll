; A value that comes to a phi from a block that never runs is converted when the phi's copies need it, into that
; block, and nothing else of the block is. An instruction there may use itself, and may be an invoke; their values are
; left undefined.
; RUN: simdgen -mbasic-cg -qP1OPT_show_graph_post_il1_generator=true %s -o %t.s 2>&1 | FileCheck %s
; RUN: qx-clang -fsimdgen -O2 -x ir %s -o %t && qxsim %t | FileCheck %s --check-prefix=ANSWER
; RUN: qx-clang -fsimdgen -O0 -x ir %s -o %t && qxsim %t | FileCheck %s --check-prefix=ANSWER

target triple = "qx-unknown-linux-gnu"

; CHECK-LABEL: Entry bblocks: 0(tripled,tripled)
; CHECK: BBLOCK 1:
; CHECK-NEXT: preds:
; CHECK-NEXT: succs:
; CHECK-NEXT: stats:
; CHECK-NEXT: GIMUL.NV.I32 [[D:t[0-9]+]](I32) 2 [t1(I32),3=0x3(I32)]
; CHECK-NOT: SSTORE
; CHECK: BBLOCK 2:
; RUN: FileCheck %s --check-prefix=BODY < %t.s
; BODY-NOT: 99
@x = global i32 4
define i32 @tripled(i32 %a) {
entry:
  br label %join
dead:
  %d = mul i32 %a, 3
  store i32 99, i32* @x
  br label %join
join:
  %p = phi i32 [%d, %dead], [%a, %entry]
  ret i32 %p
}

define i32 @g(i32 %a) {
  ret i32 %a
}

declare i32 @__gxx_personality_sj0(...)

define i32 @odd(i32 %a) personality i32 (...)* @__gxx_personality_sj0 {
entry:
  br label %join
itself:
  %d = add i32 %d, 1
  br label %join
call:
  %v = invoke i32 @g(i32 %a) to label %join unwind label %pad
select:
  %c = icmp sgt i32 %a, 3
  %s = select i1 %c, i32 %a, i32 9
  %w = load i32, i32* @x
  %sum = add i32 %s, %w
  br label %join
pad:
  %lp = landingpad { i8*, i32 } cleanup
  resume { i8*, i32 } %lp
join:
  %p = phi i32 [%d, %itself], [%v, %call], [%sum, %select], [%a, %entry]
  ret i32 %p
}

@format = private constant [7 x i8] c"%d %d\0A\00"
declare i32 @printf(i8*, ...)

; ANSWER: 5 7
define i32 @main() {
  %t = call i32 @tripled(i32 5)
  %o = call i32 @odd(i32 7)
  call i32 (i8*, ...) @printf(i8* getelementptr ([7 x i8], [7 x i8]* @format, i64 0, i64 0), i32 %t, i32 %o)
  ret i32 0
}
