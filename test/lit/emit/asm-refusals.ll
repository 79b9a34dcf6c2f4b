; An operand that does not meet its constraint must not reach the assembly text.
; RUN: not simdgen -o %t.s %s 2>&1 | FileCheck %s
; CHECK: An immediate operand of extended asm statement is not constant.

target triple = "qx-unknown-linux-gnu"

define void @f(i64 %x) {
  call void asm sideeffect "lea %s0,$0", "i"(i64 %x)
  ret void
}
