; An undefined integer narrower than the IL value that holds it is 0, since its conversions take the bits above its
; width to be clear; one as wide as its IL value is a temporary that nothing defines.
; RUN: simdgen -O0 -mbasic-cg -qP1OPT_show_graph_post_il1_generator=true %s -o %t.s 2>&1 | FileCheck %s

; CHECK-LABEL: Entry bblocks: 0(bit,bit)
; CHECK: ASSIGN.NV.SI32  [[B:t[0-9]+]](SI32) 0=0x0(SI32)
; CHECK-NEXT: ZEXT.NV.I32.SI32  [[Z:t[0-9]+]](I32) [[B]](SI32)
; CHECK-NEXT: RET.NV  1 [[[Z]](I32)]
; CHECK-LABEL: Entry bblocks: 0(seven,seven)
; CHECK: ASSIGN.NV.I8  [[S:t[0-9]+]](I8) 0=0x0(I8)
; CHECK-LABEL: Entry bblocks: 0(word,word)
; CHECK: ASSIGN.NV.I32  [[W:t[0-9]+]](I32) [[U:t[0-9]+]](I32)
; CHECK-NOT: [[U]](I32) =
; CHECK: RET.NV  1 [[[W]](I32)]

target triple = "qx-unknown-linux-gnu"

define i32 @bit() {
  %f = freeze i1 undef
  %z = zext i1 %f to i32
  ret i32 %z
}

define i7 @seven() {
  %f = freeze i7 undef
  ret i7 %f
}

define i32 @word() {
  %f = freeze i32 undef
  ret i32 %f
}
