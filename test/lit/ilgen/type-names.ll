; Type symbols are named after their types, and made in the order of a walk from the type asked for: an outer array
; or structure takes its counter before the inner one, and a structure that points to itself has one symbol.
; The table lists the newest packet first.
; RUN: simdgen -mbasic-cg -qP1OPT_show_file_scope_symtab=true %s -o %t.s 2>&1 \
; RUN:   | grep -E "^ *(name: [TW]\.|is_packed: TRUE)" | FileCheck %s

target datalayout = "e-m:e-i64:64-n32:64-S128"
target triple = "qx-unknown-linux-gnu"

%struct.node = type { i32, %struct.node* }

; CHECK:      name: T.i24
; CHECK-NEXT: name: W.i24
; CHECK-NEXT: is_packed: TRUE
; CHECK-NEXT: name: W.i24.elem0
; CHECK-NEXT: name: W.i24.elem1
; CHECK:      name: T.struct.unnamed.1
; CHECK:      name: T.struct.unnamed.0
; CHECK-NEXT: name: W.struct.unnamed.0
; CHECK-NEXT: name: W.struct.unnamed.0.elem0
; CHECK-NEXT: name: W.struct.unnamed.0.elem1
; CHECK-NEXT: name: W.struct.unnamed.0.elem1.elem0
; CHECK-NEXT: name: W.struct.unnamed.0.elem1.elem1
; CHECK-NEXT: name: T.pointer.struct.node
; CHECK-NEXT: name: W.pointer.struct.node
; CHECK-NEXT: name: T.struct.node
; CHECK-NEXT: name: W.struct.node
; CHECK-NEXT: name: W.struct.node.elem0
; CHECK-NEXT: name: W.struct.node.elem1
; CHECK-NOT:  name: T.struct.node
; CHECK:      name: T.array.1
; CHECK-NEXT: name: W.array.1
; CHECK-NEXT: name: T.array.0
; CHECK-NEXT: name: W.array.0
@g = global [4 x [3 x i32]] zeroinitializer
@n = global %struct.node zeroinitializer
@u = global { i8, { i16, i64 } } zeroinitializer
@w = global i24 0
