; How loads and stores reach memory: a place less aligned than its width through a temporary, a zero record by one
; clearing call, any other record member by member, a wide integer word by word with each word's volatility.
; RUN: simdgen -O0 -qP2OPT_show_graph_pre_phase2=true %s -o %t.s 2>&1 | FileCheck %s

target triple = "qx-unknown-linux-gnu"

%struct.P = type { i32, i32 }

; The value is copied into a temporary, which is then read as a variable of its own.
; CHECK-LABEL: Entry bblocks: 0(narrow,narrow)
; CHECK: SADDR.NV  [[TEMP:t[0-9]+]](P64) V.narrow.__unnamed.0
; CHECK: STSTORE.NV.I32  {{t[0-9]+}}(I32) [[TEMP]](P64)
; CHECK-NEXT: SLOAD.NV.ND.I32  [[V:t[0-9]+]](I32) V.narrow.__unnamed.0
; CHECK-NEXT: RET.NV  1 {{\[}}[[V]](I32)]
define i32 @narrow(i32* %p) {
  %v = load i32, i32* %p, align 1
  ret i32 %v
}

; An alignment as large as the width is no reason for a copy.
; CHECK-LABEL: Entry bblocks: 0(natural,natural)
; CHECK: SLOAD.NV.ND.P64  [[P:t[0-9]+]](P64) V.natural.__dummyarg.0
; CHECK-NEXT: STLOAD.NV.ND.I64  [[V:t[0-9]+]](I64) [[P]](P64)
; CHECK-NEXT: RET.NV  1 {{\[}}[[V]](I64)]
define i64 @natural(i64* %p) {
  %v = load i64, i64* %p, align 8
  ret i64 %v
}

; CHECK-LABEL: Entry bblocks: 0(zero,zero)
; CHECK: STADDR.NV  [[A:t[0-9]+]](P64)
; CHECK-NEXT: CALL.NV.{{.*}} {{\[}}[[A]](P64),0=0x0(SI32),8=0x8(SI64)] {{.*}} __vec_memset
; CHECK-NOT: STORE
; CHECK: RET.NV
define void @zero(%struct.P* %p) {
  store %struct.P zeroinitializer, %struct.P* %p, align 8
  ret void
}

; CHECK-LABEL: Entry bblocks: 0(members,members)
; CHECK: STSTORE.NV.I32  1=0x1(I32) [[P:t[0-9]+]](P64) U.0.members.__dummyarg.0.elem0
; CHECK-NEXT: STSTORE.NV.I32  2=0x2(I32) [[P]](P64) U.0.members.__dummyarg.0.elem1
; CHECK-NEXT: RET.NV
define void @members(%struct.P* %p) {
  store %struct.P { i32 1, i32 2 }, %struct.P* %p, align 8
  ret void
}

; CHECK-LABEL: Entry bblocks: 0(wide,wide)
; CHECK: STLOAD.MEM_VOL.ND.I64  [[W0:t[0-9]+]](I64) [[P:t[0-9]+]](P64) {{.*}}.elem0
; CHECK-NEXT: STLOAD.MEM_VOL.ND.I64  [[W1:t[0-9]+]](I64) [[P]](P64) {{.*}}.elem1
; CHECK-NEXT: STSTORE.NV.I64  [[W0]](I64) [[Q:t[0-9]+]](P64) {{.*}}.elem0
; CHECK-NEXT: STSTORE.NV.I64  [[W1]](I64) [[Q]](P64) {{.*}}.elem1
define void @wide(i128* %p, i128* %q) {
  %v = load volatile i128, i128* %p, align 16
  store i128 %v, i128* %q, align 16
  ret void
}
