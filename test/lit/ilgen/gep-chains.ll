; Where a getelementptr chain starts: from what an argument points to, at the argument's value; from an alloca, one
; access over all the steps of the chain; from a pointer without a symbol, at that pointer's value. A getelementptr
; without indexes is the pointer itself.
; RUN: simdgen -mbasic-cg -qP1OPT_show_graph_post_il1_generator=true %s -o %t.s > %t.il 2>&1
; RUN: FileCheck %s < %t.il

target datalayout = "e-m:e-i64:64-n32:64-S128"
target triple = "qx-unknown-linux-gnu"

%pair = type { i32, [4 x i32] }

; CHECK-LABEL: ENTRY{{.*}} arg
; CHECK: SLOAD.NV.ND.P64 [[P:t[0-9]+]](P64) V.arg.__dummyarg.0
; CHECK: ATSTORE.NV.3.I32 1=0x1(I32) [[P]](P64) 2 [20={{.*}},4={{.*}}] [t{{[0-9]+}}(I64),2=0x2(SI64)] {{.*}} U.0.arg.__dummyarg.0.elem1
define void @arg(%pair* %p, i64 %i) {
  %a = getelementptr %pair, %pair* %p, i64 %i, i32 1, i64 2
  store i32 1, i32* %a
  ret void
}

; CHECK-LABEL: ENTRY{{.*}} chain
; CHECK: ASTORE.NV.3.I32 2=0x2(I32) 2 [20={{.*}},4={{.*}}] [[[I:t[0-9]+]](I64),3=0x3(SI64)] {{.*}} V.chain.__alloca.0.elem1
; CHECK: CONV{{.*}} [[Q:t[0-9]+]](P64) [[I]](I64)
; CHECK: ATSTORE.NV.3.I32 3=0x3(I32) [[Q]](P64) 1 [4={{.*}}] [5=0x5(SI64)]
define void @chain(i64 %i) {
  %s = alloca [8 x %pair]
  %in = getelementptr [8 x %pair], [8 x %pair]* %s, i64 0, i64 %i
  %out = getelementptr %pair, %pair* %in, i64 0, i32 1, i64 3
  store i32 2, i32* %out
  %q = inttoptr i64 %i to i32*
  %r = getelementptr i32, i32* %q, i64 5
  store i32 3, i32* %r
  ret void
}

; CHECK-LABEL: ENTRY{{.*}} noindex
; CHECK: SLOAD.NV.ND.P64 [[P:t[0-9]+]](P64) V.noindex.__dummyarg.0
; CHECK: STSTORE.NV.I32 4=0x4(I32) [[P]](P64) U.0.noindex.__dummyarg.0
define void @noindex(i32* %p) {
  %q = getelementptr i32, i32* %p
  store i32 4, i32* %q
  ret void
}
