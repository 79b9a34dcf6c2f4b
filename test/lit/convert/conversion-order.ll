; Blocks are converted in reverse post-order from the entry, the second successor of a branch first; a block that
; the entry does not reach keeps its IL block but none of its instructions is converted.
; RUN: simdgen -O0 -mbasic-cg --Zdebug --Zdebug-types=convgraph %s -o %t.s > %t.log 2>&1
; RUN: FileCheck %s < %t.log

; CHECK: Visit an instruction
; CHECK-NEXT: %p = phi
; CHECK: Visit an instruction
; CHECK-NEXT: %c = icmp
; CHECK: Visit an instruction
; CHECK-NEXT: br i1 %c
; CHECK: Visit an instruction
; CHECK-NEXT: %b = add i32 %x, 2
; CHECK: Visit an instruction
; CHECK-NEXT: br label %m
; CHECK: Visit an instruction
; CHECK-NEXT: %a = add i32 %x, 1
; CHECK: Visit an instruction
; CHECK-NEXT: br label %m
; CHECK: Visit an instruction
; CHECK-NEXT: ret i32 %p
; CHECK-NOT: Visit an instruction
; CHECK: BBLOCK converted from LLVM BasicBlock
; CHECK-NEXT: llvm-bb '%entry': ( BBLOCK{{[0-9]+}} ), exiting=BBLOCK{{[0-9]+}}
; CHECK-NEXT: llvm-bb '%t':
; CHECK-NEXT: llvm-bb '%dead': ( BBLOCK{{[0-9]+}} ), exiting=BBLOCK{{[0-9]+}}
; CHECK-NEXT: llvm-bb '%e':
; CHECK-NEXT: llvm-bb '%m':

target triple = "qx-unknown-linux-gnu"

define i32 @f(i32 %x) {
entry:
  %c = icmp slt i32 %x, 3
  br i1 %c, label %t, label %e
t:
  %a = add i32 %x, 1
  br label %m
dead:
  %d = mul i32 %x, 5
  br label %m
e:
  %b = add i32 %x, 2
  br label %m
m:
  %p = phi i32 [%a, %t], [%b, %e], [%d, %dead]
  ret i32 %p
}
