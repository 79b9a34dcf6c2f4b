; Narrow unsigned arithmetic whose conversions fold into the masking of the value they convert: the fold replaces the
; producer's operation, and the records of the value it defines follow it into the new one (they pointed into the
; freed old one, which a sanitizer build reports).
; RUN: simdgen %s -mbasic-cg -o %t.s
; RUN: simdgen %s -O2 -o %t2.s
; RUN: qxas %t.s -o %t.o && qxas %t2.s -o %t2.o
; RUN: FileCheck %s < %t.s
; CHECK-LABEL: f:
; CHECK: and

target triple = "qx-unknown-linux-gnu"

define i7 @f(i7 %a, i7 %b) {
  %c = urem i7 %a, %b
  %d = icmp ult i7 %c, %a
  %e = select i1 %d, i7 %c, i7 %b
  ret i7 %e
}
