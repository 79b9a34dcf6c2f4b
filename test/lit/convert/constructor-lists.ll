; Each entry of a constructor or destructor list puts its routine in the init or fini array of its priority. A routine
; listed twice keeps its last priority, and one in both lists is in both arrays. An empty list registers nothing.
; RUN: simdgen -O0 %s -o - | FileCheck %s
; RUN: sed -e 's/^@llvm.global_dtors = .*/@llvm.global_dtors = appending global [0 x { i32, void ()*, i8* }] zeroinitializer/' %s \
; RUN:   | simdgen -O0 -x ir - -o - | FileCheck %s --check-prefix=EMPTY

target triple = "qx-unknown-linux-gnu"

; CHECK-NOT: .init_array.00200
; CHECK-DAG: .section .init_array.65535,"aw",@init_array{{[[:space:]]+}}.balign 8{{[[:space:]]+}}.long init_a
; CHECK-DAG: .section .init_array.00101,"aw",@init_array{{[[:space:]]+}}.balign 8{{[[:space:]]+}}.long init_b
; CHECK-DAG: .section .init_array.00300,"aw",@init_array{{[[:space:]]+}}.balign 8{{[[:space:]]+}}.long init_c
; CHECK-DAG: .section .fini_array.65535,"aw",@fini_array{{[[:space:]]+}}.balign 8{{[[:space:]]+}}.long init_c
; EMPTY: .init_array
; EMPTY-NOT: .fini_array
@llvm.global_ctors = appending global [4 x { i32, void ()*, i8* }] [{ i32, void ()*, i8* } { i32 65535, void ()* @init_a, i8* null }, { i32, void ()*, i8* } { i32 101, void ()* @init_b, i8* null }, { i32, void ()*, i8* } { i32 200, void ()* @init_c, i8* null }, { i32, void ()*, i8* } { i32 300, void ()* @init_c, i8* null }]
@llvm.global_dtors = appending global [1 x { i32, void ()*, i8* }] [{ i32, void ()*, i8* } { i32 65535, void ()* @init_c, i8* null }]

define void @init_a() {
  ret void
}

define void @init_b() {
  ret void
}

define void @init_c() {
  ret void
}
