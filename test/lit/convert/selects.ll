; A select is a diamond: the branch, one assignment on each side and the join, where what follows goes; the next
; select branches from that join. A constant condition keeps only its own side.
; RUN: simdgen -O0 -qP2OPT_show_graph_pre_phase2=true %s -o %t.s 2>&1 | FileCheck %s

target triple = "qx-unknown-linux-gnu"

; CHECK-LABEL: Entry bblocks: 0(two,two)
; CHECK: IF_EQT.NV.EQ.SI32  0.49 [[C:t[0-9]+]](SI32) 1=0x1(SI32)
; CHECK: BBLOCK 1:
; CHECK: ASSIGN.NV.I32  [[R:t[0-9]+]](I32) {{t[0-9]+}}(I32)
; CHECK: BBLOCK 2:
; CHECK: ASSIGN.NV.I32  [[R]](I32) 5=0x5(I32)
; CHECK: BBLOCK 3:
; CHECK-NEXT: preds: 2 1
; CHECK: IF_EQT.NV.EQ.SI32  0.49 [[C]](SI32) 1=0x1(SI32)
; CHECK: ASSIGN.NV.I32  [[S:t[0-9]+]](I32) [[R]](I32)
; CHECK: ASSIGN.NV.I32  [[S]](I32) 7=0x7(I32)
; CHECK: BBLOCK 6:
; CHECK-NEXT: preds: 5 4
; CHECK: RET.NV  1 {{\[}}[[S]](I32)]
define i32 @two(i1 %c, i32 %a) {
  %r = select i1 %c, i32 %a, i32 5
  %s = select i1 %c, i32 %r, i32 7
  ret i32 %s
}

; CHECK-LABEL: Entry bblocks: 0(known,known)
; CHECK-NOT: IF_EQT
; CHECK: ASSIGN.NV.I32  [[K:t[0-9]+]](I32) {{t[0-9]+}}(I32)
; CHECK-NOT: 5=0x5
; CHECK: RET.NV  1 {{\[}}[[K]](I32)]
define i32 @known(i32 %a) {
  %r = select i1 true, i32 %a, i32 5
  ret i32 %r
}
