; A wide shift by a constant, word by word: a word made of two neighbours, whole words moved with a fill, and the sign
; that fills the words an arithmetic shift empties. Memory holds the least significant word first.
; RUN: simdgen -O0 -qP2OPT_show_graph_pre_phase2=true %s -o %t.s 2>&1 | FileCheck %s

target triple = "qx-unknown-linux-gnu"

; CHECK-LABEL: shl1
; CHECK: SLOAD.NV.ND.I64  [[LO:t[0-9]+]](I64) V.shl1.__unnamed.0.elem0
; CHECK-NEXT: SLOAD.NV.ND.I64  [[HI:t[0-9]+]](I64) V.shl1.__unnamed.0.elem1
; CHECK-NEXT: SHIFT.NV.LSL.I64  [[NEWLO:t[0-9]+]](I64) [[LO]](I64) 1=0x1(I64)
; CHECK-NEXT: SHIFT.NV.LSR.I64  [[CARRY:t[0-9]+]](I64) [[LO]](I64) 63=0x3f(I64)
; CHECK-NEXT: SHIFT.NV.LSL.I64  [[UP:t[0-9]+]](I64) [[HI]](I64) 1=0x1(I64)
; CHECK-NEXT: GBANDOR.NV.OR  [[NEWHI:t[0-9]+]](I64) 2 {{\[}}[[CARRY]](I64),[[UP]](I64)]
; CHECK-NEXT: SSTORE.NV.I64  [[NEWLO]](I64) V.shl1.__unnamed.1.elem0
; CHECK-NEXT: SSTORE.NV.I64  [[NEWHI]](I64) V.shl1.__unnamed.1.elem1
define void @shl1(i128* %p) {
  %x = load i128, i128* %p
  %r = shl i128 %x, 1
  store i128 %r, i128* %p
  ret void
}

; CHECK-LABEL: lshr64
; CHECK: SLOAD.NV.ND.I64  {{t[0-9]+}}(I64) V.lshr64.__unnamed.0.elem0
; CHECK-NEXT: SLOAD.NV.ND.I64  [[HI:t[0-9]+]](I64) V.lshr64.__unnamed.0.elem1
; CHECK-NEXT: SSTORE.NV.I64  [[HI]](I64) V.lshr64.__unnamed.1.elem0
; CHECK-NEXT: SSTORE.NV.I64  0=0x0(I64) V.lshr64.__unnamed.1.elem1
define void @lshr64(i128* %p) {
  %x = load i128, i128* %p
  %r = lshr i128 %x, 64
  store i128 %r, i128* %p
  ret void
}

; The high word is the sign of the top word; the low word is the top word shifted by the rest.
; CHECK-LABEL: ashr70
; CHECK: SHIFT.NV.ASHR.SI64  {{t[0-9]+}}(SI64) [[TOP:t[0-9]+]](SI64) 63=0x3f(I64)
; CHECK: SHIFT.NV.ASHR.SI64  {{t[0-9]+}}(SI64) {{t[0-9]+}}(SI64) 6=0x6(I64)
; CHECK-NOT: SHIFT
; CHECK: RET
define void @ashr70(i128* %p) {
  %x = load i128, i128* %p
  %r = ashr i128 %x, 70
  store i128 %r, i128* %p
  ret void
}

; A constant operand of a bitwise operation is split into its words, the most significant first.
; CHECK-LABEL: andc
; CHECK: SLOAD.NV.ND.I64  [[LO:t[0-9]+]](I64) V.andc.__unnamed.0.elem0
; CHECK-NEXT: SLOAD.NV.ND.I64  [[HI:t[0-9]+]](I64) V.andc.__unnamed.0.elem1
; CHECK-NEXT: GBANDOR.NV.AND  [[NEWHI:t[0-9]+]](I64) 2 {{\[}}[[HI]](I64),5=0x5(I64)]
; CHECK-NEXT: GBANDOR.NV.AND  [[NEWLO:t[0-9]+]](I64) 2 {{\[}}[[LO]](I64),3=0x3(I64)]
; CHECK-NEXT: SSTORE.NV.I64  [[NEWLO]](I64) V.andc.__unnamed.1.elem0
; CHECK-NEXT: SSTORE.NV.I64  [[NEWHI]](I64) V.andc.__unnamed.1.elem1
define void @andc(i128* %p) {
  %x = load i128, i128* %p
  %r = and i128 %x, 92233720368547758083
  store i128 %r, i128* %p
  ret void
}
