; Each entry of a constructor list puts its routine in the init array of its priority; an empty list registers
; nothing.
; RUN: simdgen -O0 %s -o - | FileCheck %s

target triple = "qx-unknown-linux-gnu"

; CHECK-DAG: .section .init_array.65535
; CHECK-DAG: .section .init_array.00101
; CHECK-NOT: .fini_array
@llvm.global_ctors = appending global [2 x { i32, void ()*, i8* }] [{ i32, void ()*, i8* } { i32 65535, void ()* @init_a, i8* null }, { i32, void ()*, i8* } { i32 101, void ()* @init_b, i8* null }]
@llvm.global_dtors = appending global [0 x { i32, void ()*, i8* }] zeroinitializer

define void @init_a() {
  ret void
}

define void @init_b() {
  ret void
}
