; A module without instructions has no source lines.
; RUN: simdgen -mbasic-cg --Zdebug --Zdebug-types=gensrcinfo %s -o %t.s 2>&1 | FileCheck %s --check-prefix=EMPTY
; EMPTY: Number of source lines: 0

; One without debug information has no lines, and the count is 1.
; RUN: cat %s > %t.ll
; RUN: sed -n 's/^;DEF //p' %s >> %t.ll
; RUN: simdgen -O2 --Zdebug --Zdebug-types=gensrcinfo %t.ll -o %t.s 2>&1 | FileCheck %s --check-prefix=BARE
; BARE: Number of source lines: 1
; BARE: Function source line range: {4294967295, 0}

; The counter steps that the optimiser joins in one block are made before the module's instructions are placed, so
; every instruction of the routine has its position.
;DEF define i32 @count(i32 %n, i1 %odd) {
;DEF entry:
;DEF   br label %loop
;DEF loop:
;DEF   %c = phi i32 [ 0, %entry ], [ %j, %join ]
;DEF   br i1 %odd, label %one, label %other
;DEF one:
;DEF   %s1 = add i32 %c, 1
;DEF   br label %join
;DEF other:
;DEF   %s2 = add i32 %c, 1
;DEF   br label %join
;DEF join:
;DEF   %j = phi i32 [ %s1, %one ], [ %s2, %other ]
;DEF   %more = icmp slt i32 %j, %n
;DEF   br i1 %more, label %loop, label %exit
;DEF exit:
;DEF   ret i32 %j
;DEF }

target triple = "qx-unknown-linux-gnu"

@g = global i32 7
