; Initial data cover each variable exactly as LLVM lays it out.
; RUN: simdgen -mbasic-cg %s -o %t.s
; RUN: FileCheck %s < %t.s
; RUN: qxas %t.s -o %t.o

target datalayout = "e-m:e-i64:64-n32:64-S128"
target triple = "qx-unknown-linux-gnu"

; A natural record keeps its own padding at an odd place in a packed one.
; CHECK-LABEL: {{^}}nested:
; CHECK-NEXT: .byte 1
; CHECK-NEXT: .byte 2
; CHECK-NEXT: .zero 3
; CHECK-NEXT: .int 3
; CHECK-NEXT: .byte 4
@nested = global <{ i8, { i8, i32 }, {}, i8 }> <{ i8 1, { i8, i32 } { i8 2, i32 3 }, {} zeroinitializer, i8 4 }>

; CHECK: .size widths,32
; CHECK-NEXT: widths:
; CHECK-NEXT: .byte 1
; CHECK-NEXT: .byte 127
; CHECK-NEXT: .zero 2
; CHECK-NEXT: .short 65534
; CHECK-NEXT: .byte 255
; CHECK-NEXT: .zero 1
; CHECK-NEXT: .long 5
; CHECK-NEXT: .int 1
; CHECK-NEXT: .zero 4
; CHECK-NEXT: .byte 9
; CHECK-NEXT: .zero 7
@widths = global { i1, i7, i24, i96, i8 } { i1 true, i7 -1, i24 -2, i96 18446744073709551621, i8 9 }

; CHECK-LABEL: {{^}}addresses:
; CHECK-NEXT: .long (table + 52)
; CHECK-NEXT: .long (table + 51)
; CHECK-NEXT: .long (table + -4)
; CHECK-NEXT: .long (table + 3)
; CHECK-NEXT: .long routine
; CHECK-NEXT: .long 4294967295
; CHECK-NEXT: .long 8
; CHECK-NEXT: .long __unnamed_1
; CHECK-NEXT: .long _odd_name
; CHECK-NEXT: .long other
@table = external global [4 x { i8, [3 x i32] }]
@0 = private global i8 1
@"odd name" = internal global i8 1
@addresses = global { i32*, i8*, i32*, i64, i64, i8*, i64, i8*, i8*, i8* } {
  i32* getelementptr ([4 x { i8, [3 x i32] }], [4 x { i8, [3 x i32] }]* @table, i32 0, i32 3, i32 1, i8 0),
  i8* getelementptr (i8, i8* bitcast (i32* getelementptr ([4 x { i8, [3 x i32] }], [4 x { i8, [3 x i32] }]* @table, i32 0, i32 3, i32 1, i8 0) to i8*), i32 -1),
  i32* getelementptr (i32, i32* bitcast ([4 x { i8, [3 x i32] }]* @table to i32*), i16 -1),
  i64 add (i64 ptrtoint ([4 x { i8, [3 x i32] }]* @table to i64), i64 3),
  i64 ptrtoint (void ()* @routine to i64),
  i8* inttoptr (i32 -1 to i8*),
  i64 ptrtoint (double* getelementptr ({ i8, double }, { i8, double }* null, i32 0, i32 1) to i64),
  i8* @0, i8* @"odd name", i8* @other }

; CHECK-LABEL: {{^}}hidden_storage:
; CHECK: .weak other
; CHECK-NEXT: .set other,hidden_storage
@hidden_storage = internal global i32 6
@other = weak alias i8, bitcast (i32* @hidden_storage to i8*)

; CHECK-LABEL: {{^}}kept:
; CHECK-NOT: dropped
@kept = internal global i32 7
@dropped = internal global i32 8
@llvm.compiler.used = appending global [1 x i32*] [i32* @kept], section "llvm.metadata"

; CHECK: .section .rodata
; CHECK-LABEL: {{^}}floats:
; CHECK-NEXT: .int 2147483648
; CHECK-NEXT: .zero 12
; CHECK-NEXT: .long 0
; CHECK-NEXT: .long 4611404543450677248
@floats = constant { float, fp128 } { float -0.0, fp128 0xL00000000000000003FFF000000000000 }

; RUN: FileCheck %s --check-prefix=REST < %t.s
; REST-DAG: .set from_asm,1
module asm ".set from_asm,1"
; REST-DAG: .comm shared,4,32
@shared = common global i32 0, align 32
; REST-DAG: .section .init_array.00101
; REST-DAG: .section .fini_array.65535
@llvm.global_ctors = appending global [1 x { i32, void ()*, i8* }] [{ i32, void ()*, i8* } { i32 101, void ()* bitcast (i32 ()* @starter to void ()*), i8* null }]
@llvm.global_dtors = appending global [1 x { i32, void ()*, i8* }] [{ i32, void ()*, i8* } { i32 65535, void ()* @routine, i8* null }]

declare void @routine()
declare i32 @starter()

; A static address over a pointer without a symbol is that pointer's value moved by the indexes.
; RUN: FileCheck %s --check-prefix=BARE < %t.s
; BARE-LABEL: {{^}}past_null:
; BARE-NEXT: .long 12
; BARE-LABEL: {{^}}at_undef:
; BARE-NEXT: .zero 8
%member = type { i32, [4 x i32] }
@past_null = global i32* getelementptr (%member, %member* null, i64 0, i32 1, i64 2)
@at_undef = global i32* getelementptr (i32, i32* undef, i64 0)
