; A stored integer takes the signedness of the place it is stored to, at the same width: the signed quotient is
; stored into the unsigned 64-bit slot through a ZEXT, with no conversion of width.
; RUN: simdgen -mbasic-cg -qP1OPT_show_graph_post_il1_generator=true %s -o %t.s 2>&1 | FileCheck %s

target datalayout = "e-m:e-i64:64-n32:64-S128"
target triple = "qx-unknown-linux-gnu"

; CHECK: DIV.NV.SI64 [[Q:t[0-9]+]](SI64)
; CHECK-NEXT: ZEXT.NV.I64.SI64 [[S:t[0-9]+]](I64) [[Q]](SI64)
; CHECK-NEXT: STSTORE.NV.I64 [[S]](I64)
define void @quotient(i64* %p, i64 %a, i64 %b) {
  %q = sdiv i64 %a, %b
  store i64 %q, i64* %p
  ret void
}
