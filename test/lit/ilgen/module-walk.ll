; The module's symbols are made in a fixed order: functions, their aliases, variables, the other aliases, then the
; initial data. Intrinsics that need no routine, common and available-externally variables get nothing.
; RUN: simdgen -mbasic-cg --Zdebug --dump-module-syminfo %s -o %t.s > %t.log 2>&1
; RUN: FileCheck %s < %t.log
; RUN: FileCheck --check-prefix=DATA %s < %t.s
; RUN: simdgen -mbasic-cg --dump-module-syminfo %s -o %t.s 2>&1 | count 0

target datalayout = "e-m:e-i64:64-n32:64-S128"
target triple = "qx-unknown-linux-gnu"

; CHECK: {{^}}GENERATE MODULE IL
; CHECK-NEXT: {{^}}  Allocate Function 'f'
; CHECK-NEXT: {{^}}  Allocate Function 'g'
; CHECK-NEXT: {{^}}  Allocate Function 'unused'
; CHECK-NEXT: {{^}}  Ignore Function 'llvm.donothing'
; CHECK: {{^}}  Allocate GlobalAlias(Function) 'h'
; CHECK-NEXT: {{^}}  Allocate GlobalVariable 'x'
; CHECK-NEXT: {{^}}  Allocate GlobalVariable 'outside'
; CHECK-NEXT: {{^}}  Allocate GlobalVariable 'shared'
; CHECK-NEXT: {{^}}  Allocate GlobalVariable 'empty'
; CHECK-NEXT: {{^}}  Allocate GlobalAlias(Variable) 'y'
; CHECK-NEXT: {{^}}  Allocate GlobalAlias(Variable) 'hc'
; CHECK-NEXT: {{^}}  Allocate GlobalAlias(Variable) 'hh'
; CHECK-NEXT: {{^}}  Create initializer for 'x'
; CHECK-NEXT: {{^}}  Ignore initializer for 'shared'
; CHECK-NEXT: {{^}}  Create initializer for 'empty'
; CHECK-NEXT: {{^}}  Create ctors or dtors 'llvm.global_ctors'
; The type symbols come before the variables, each list after its own header.
; CHECK: {{^}}----
; CHECK-NEXT: {{^}}< Type SYM_INFO >
; CHECK: {{^}}< Variable SYM_INFO >
; CHECK: GENERATE FUNCTION IL

; DATA-LABEL: {{^}}x:
; DATA-NEXT: .int 7
; DATA: .set y,x
; DATA: .comm shared,4,4
; DATA-NEXT: .globl h
; DATA-NEXT: .set h,f
; DATA-NEXT: .globl hc
; DATA-NEXT: .set hc,f
; DATA-NEXT: .globl hh
; DATA-NEXT: .set hh,f
; DATA-NEXT: .section .init_array.65535,"aw",@init_array
; DATA-NEXT: .balign 8
; DATA-NEXT: .long f
@x = global i32 7
@outside = external global i32
@shared = common global i32 0, align 4
@empty = global {} zeroinitializer
@y = alias i32, i32* @x
@h = alias void (), void ()* @f
; Through a cast or another alias a function's alias is made with the variables, and is still the function.
@hc = alias void (i32), bitcast (void ()* @f to void (i32)*)
@hh = alias void (), void ()* @h
@llvm.global_ctors = appending global [1 x { i32, void ()*, i8* }] [{ i32, void ()*, i8* } { i32 65535, void ()* @f, i8* null }]

define void @f() {
  call void @llvm.donothing()
  call void @g()
  ret void
}

declare void @g()
; Every declaration gets its signature, whether anything calls it or not.
declare i64 @unused(i32, i64)
declare void @llvm.donothing()

