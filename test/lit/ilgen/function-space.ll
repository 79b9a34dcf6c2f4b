; A function's variables are named after it, with counters of its own. A run-time alloca's pointer variable is the
; base of the array that it points to.
; RUN: simdgen -mbasic-cg -qP1OPT_show_routine_scope_symtab=true %s -o %t.s 2>&1 \
; RUN:   | grep -E "^ *(name|is_vla|is_vla_base|user_defined_name):" | FileCheck %s
; Each dump opens with a heading that names the same place in every build.
; RUN: simdgen -mbasic-cg -qP1OPT_show_file_scope_symtab=true -qP1OPT_show_routine_scope_symtab=true %s -o %t.s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=HEADINGS
; HEADINGS: {{^\[\[}}Module Symbols @lib/Backend/Compiler,emitModule,57 ]]{{$}}
; HEADINGS: {{^\[\[}}Function Symbols @lib/Backend/Compiler,emitFunction,107 ]]{{$}}

target datalayout = "e-m:e-i64:64-n32:64-S128"
target triple = "qx-unknown-linux-gnu"

declare void @use(i8*)

; CHECK:      name: R.0.f.__alloca.2
; CHECK-NEXT: name: U.0.f.__alloca.2
; CHECK-NEXT: user_defined_name: *(__alloca.2)
; CHECK-NEXT: is_vla: TRUE
; CHECK-NEXT: is_vla_base: FALSE
; CHECK:      name: .LP.f.__alloca.2
; CHECK-NEXT: name: V.f.__alloca.2
; CHECK-NEXT: user_defined_name: __alloca.2
; CHECK-NEXT: is_vla: FALSE
; CHECK-NEXT: is_vla_base: TRUE
; CHECK:      name: .LP.f.__alloca.1
; CHECK:      name: .LP.f.__alloca.0
; CHECK-NEXT: name: V.f.__alloca.0
; CHECK:      name: R.0.f.__dummyarg.0
; CHECK-NEXT: name: U.0.f.__dummyarg.0
; CHECK-NEXT: user_defined_name: *(__dummyarg.0)
define void @f(i32* %p, i32 %n, fp128 %q) {
  %x = alloca i32
  %y = alloca [4 x i32]
  %v = alloca i32, i32 %n
  store i32 1, i32* %x
  %c = bitcast i32* %v to i8*
  call void @use(i8* %c)
  %d = bitcast [4 x i32]* %y to i8*
  call void @use(i8* %d)
  store i32 %n, i32* %p
  ret void
}

; CHECK:      name: .LP.g.__alloca.0
; CHECK-NEXT: name: V.g.__alloca.0
define void @g() {
  %z = alloca i64
  %c = bitcast i64* %z to i8*
  call void @use(i8* %c)
  ret void
}
