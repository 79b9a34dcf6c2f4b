; Constant operands inside a function: a bit is a signed word, a negative integer has a signed type, any other the
; default one; an element address is one address statement, and any other expression becomes the statements of its
; instruction at the place of the use, unfolded. A select has no room for a branch there and becomes a selection.
; RUN: simdgen -O0 -mbasic-cg -qP1OPT_show_graph_post_il1_generator=true %s -o %t.s 2>&1 | FileCheck %s

; CHECK: SLOAD.NV.ND.I32  [[X:t[0-9]+]](I32) V.operands.__dummyarg.0
; CHECK: ZEXT.NV.I32.SI32  {{t[0-9]+}}(I32) 1=0x1(SI32)
; CHECK-NEXT: ZEXT.NV.I8.SI8  [[B:t[0-9]+]](I8) -1=0xff(SI8)
; CHECK-NEXT: SSTORE.NV.I8  [[B]](I8) V.byte
; CHECK-NEXT: GADD.NV.I32  {{t[0-9]+}}(I32) 2 [[[X]](I32),7=0x7(I32)]
; CHECK-NEXT: ALOAD.NV.ND.3.I32  {{t[0-9]+}}(I32) 1 [4=0x4(SI64)] [2=0x2(SI64)] [0=0x0(SI64)] V.g
; CHECK-NEXT: SADDR.NV  [[G:t[0-9]+]](P64) V.g
; CHECK-NEXT: CONV.NV.I64.P64  [[I:t[0-9]+]](I64) [[G]](P64)
; CHECK-NEXT: GADD.NV.I64  [[A:t[0-9]+]](I64) 2 [[[I]](I64),3=0x3(I64)]
; CHECK-NEXT: GADD.NV.I64  {{t[0-9]+}}(I64) 2 [[[A]](I64),1=0x1(I64)]
; CHECK-NEXT: ASSIGN.NV.I64  {{t[0-9]+}}(I64) 2=0x2(I64)
; CHECK: REL.NV.LT.I64  [[C:t[0-9]+]](SI32)
; CHECK-NEXT: SLCT_EQT.NV.EQ.SI32.I64  {{t[0-9]+}}(I64) [[C]](SI32) 1=0x1(SI32) 8=0x8(I64) 9=0x9(I64)
; CHECK-NOT: IF_
; CHECK: RET.NV

target triple = "qx-unknown-linux-gnu"

@g = global [4 x i32] zeroinitializer
@flag = global i32 0
@byte = global i8 0

define i64 @operands(i32 %x) {
  %b = zext i1 true to i32
  store i8 -1, i8* @byte
  %s = add i32 %x, 7
  %e = load i32, i32* getelementptr ([4 x i32], [4 x i32]* @g, i64 0, i64 2)
  %a = add i64 add (i64 ptrtoint ([4 x i32]* @g to i64), i64 3), 1
  %p = insertvalue {i32, i64} {i32 1, i64 2}, i32 %x, 0
  %q = extractvalue {i32, i64} %p, 1
  %c = add i64 %q, select (i1 icmp ult (i64 ptrtoint (i32* @flag to i64), i64 ptrtoint ([4 x i32]* @g to i64)), i64 8, i64 9)
  %r = add i64 %a, %c
  ret i64 %r
}
