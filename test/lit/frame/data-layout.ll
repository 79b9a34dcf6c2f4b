; A module without a data layout is laid out as the target lays out its data, as C code compiled for it is: a 64-bit
; integer is aligned to 8 bytes, where LLVM's own default would put it at offset 4.
; RUN: simdgen %s -o %t.s
; RUN: FileCheck %s < %t.s
; RUN: qxas %t.s -o %t.o

target triple = "qx-unknown-linux-gnu"

; CHECK-LABEL: {{^}}s:
; CHECK-NEXT: .int 1
; CHECK-NEXT: .zero 4
; CHECK-NEXT: .long 2
@s = global { i32, i64 } { i32 1, i64 2 }

; CHECK-LABEL: {{^}}second:
; CHECK: lea.sl %s[[#BASE:]],s@HI
; CHECK-NEXT: adds.l %s[[#BASE]],8,%s[[#BASE]]
define i64 @second() {
  %v = load i64, i64* getelementptr ({ i32, i64 }, { i32, i64 }* @s, i32 0, i32 1)
  ret i64 %v
}
