; How a load or store reaches memory: one access a scalar, a byte copy through a temporary where the alignment falls
; short of the width, and one clearing call for a zero record.
; RUN: simdgen -mbasic-cg -qP1OPT_show_graph_post_il1_generator=true %s -o %t.s > %t.il 2>&1
; RUN: FileCheck %s < %t.il
; RUN: sed -n '/^; ARRAY:/,$s/^; ARRAY: //p' %s > %t.array.ll
; RUN: %exits 1 simdgen -x ir %t.array.ll -o %t.array.s 2>&1 | FileCheck %s --check-prefix=WHOLE

target datalayout = "e-m:e-i64:64-n32:64-S128"
target triple = "qx-unknown-linux-gnu"

%rec = type { i32, i32 }

; Aligned, a zero record is cleared by one call and no member store. Under-aligned, it is built in a temporary and
; copied like any other record.
; CHECK-LABEL: ENTRY{{.*}} zero
; CHECK: CALL{{.*}} [{{t[0-9]+}}(P64),0=0x0(SI32),8=0x8(SI64)] {{.*}} __vec_memset
; CHECK-NOT: STSTORE
; CHECK: SSTORE.NV.I32  0=0x0(I32) V.zero.__unnamed.0.elem0
; CHECK-NEXT: SSTORE.NV.I32  0=0x0(I32) V.zero.__unnamed.0.elem1
; CHECK: CALL{{.*}},8=0x8(SI64)] {{.*}} __vec_memcpy
; CHECK-NOT: memset
define void @zero(%rec* %p, %rec* %q) {
  store %rec zeroinitializer, %rec* %p, align 8
  store %rec zeroinitializer, %rec* %q, align 4
  ret void
}

; CHECK-LABEL: ENTRY{{.*}} nonzero
; CHECK-NOT: CALL
; CHECK: STSTORE.NV.I32 {{.*}}1=0x1(I32)
; CHECK-NEXT: STSTORE.NV.I32 {{.*}}2=0x2(I32)
define void @nonzero(%rec* %p) {
  store %rec { i32 1, i32 2 }, %rec* %p, align 8
  ret void
}

; Only an alignment below the width copies; a volatile access is never copied, since the copy may be merged or
; dropped.
; CHECK-LABEL: ENTRY{{.*}} under
; CHECK: CALL{{.*}},4=0x4(SI64)] {{.*}} __vec_memcpy
; CHECK-NEXT: SLOAD.NV.ND.I32 {{.*}} V.under.__unnamed.0
; CHECK-NEXT: STLOAD.NV.ND.I32
; CHECK-NEXT: STLOAD.NV.ND.I64
; CHECK-NEXT: STLOAD.MEM_VOL.ND.I32
; CHECK-NOT: CALL
; CHECK: RET
define i32 @under(i32* %p, i64* %q, i32* %v) {
  %x = load i32, i32* %p, align 1
  %y = load i32, i32* %p, align 4
  %z = load i64, i64* %q, align 8
  %w = load volatile i32, i32* %v, align 1
  %s = add i32 %x, %y
  %t = trunc i64 %z to i32
  %u = add i32 %s, %t
  %r = add i32 %u, %w
  ret i32 %r
}

; A wide integer is read a word at a time, in the order of memory.
; CHECK-LABEL: ENTRY{{.*}} wide
; CHECK-NOT: CALL
; CHECK: STLOAD.NV.ND.{{.*}}I64 {{.*}}elem0
; CHECK-NEXT: STLOAD.NV.ND.{{.*}}I64 {{.*}}elem1
define i64 @wide(i128* %p) {
  %x = load i128, i128* %p, align 16
  %t = trunc i128 %x to i64
  ret i64 %t
}

; A whole array value has no form to be loaded into.
; WHOLE: Unsupported llvm-ir is found!
; WHOLE-NEXT: Unexpected load
; WHOLE-NEXT: %a = load [4 x i32]
; ARRAY: target triple = "qx-unknown-linux-gnu"
; ARRAY: define i32 @whole([4 x i32]* %p) {
; ARRAY:   %a = load [4 x i32], [4 x i32]* %p
; ARRAY:   %e = extractvalue [4 x i32] %a, 2
; ARRAY:   ret i32 %e
; ARRAY: }

; A zero array is cleared whatever its alignment.
; CHECK-LABEL: ENTRY{{.*}} zero_array
; CHECK: CALL{{.*}} [{{t[0-9]+}}(P64),0=0x0(SI32),16=0x10(SI64)] {{.*}} __vec_memset
; CHECK-NOT: CALL
; CHECK: RET
define void @zero_array([4 x i32]* %p) {
  store [4 x i32] zeroinitializer, [4 x i32]* %p, align 4
  ret void
}

; The copy of an under-aligned access moves the bytes that the value is stored in, not its padded width: a 24-bit
; integer copies 3 bytes and leaves the byte after it alone.
; CHECK-LABEL: ENTRY{{.*}} narrow
; CHECK: CALL{{.*}},3=0x3(SI64)] {{.*}} __vec_memcpy
; CHECK: CALL{{.*}},3=0x3(SI64)] {{.*}} __vec_memcpy
define void @narrow(i24* %p, i24* %q) {
  %x = load i24, i24* %p, align 1
  store i24 %x, i24* %q, align 1
  ret void
}

; Aligned, a 24-bit integer is loaded and stored one piece at a time, 16 bits and then 8, each access as volatile as
; the instruction; nothing touches the byte after it.
; CHECK-LABEL: ENTRY{{.*}} pieces
; CHECK: STLOAD.MEM_VOL.ND.I16 {{.*}}elem0
; CHECK-NEXT: STLOAD.MEM_VOL.ND.I8 {{.*}}elem1
; CHECK-NOT: LOAD
; CHECK: STSTORE.NV.I16 {{.*}}elem0
; CHECK-NEXT: STSTORE.NV.I8 {{.*}}elem1
; CHECK-NOT: STORE
; CHECK: RET
define void @pieces(i24* %p, i24* %q) {
  %x = load volatile i24, i24* %p, align 4
  store i24 %x, i24* %q, align 4
  ret void
}
