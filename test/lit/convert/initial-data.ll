; Initialisers become items of initial data: one per scalar, one zero fill for each gap and each zero or undefined
; part, however large.
; RUN: simdgen -mbasic-cg --Zdebug --Zdebug-types=geninit %s -o %t.s 2>&1 | FileCheck %s

target triple = "qx-unknown-linux-gnu"

; CHECK-LABEL: Create initializer for 'five'
; CHECK-NEXT: {{^  INIT\(0x[0-9a-f]+\)\[1\] = \{$}}
; CHECK-NEXT: {{^      \( offset=0, repeat=1, data=5=0x5\(I32\) \),$}}
; CHECK-NEXT: {{^  }$}}
@five = global i32 5

; CHECK-LABEL: for 'zeros'
; CHECK: offset=0, repeat=4096, data=0=0x0(SI8)
; CHECK-NEXT: }
@zeros = global [4096 x i8] zeroinitializer

; CHECK-LABEL: for 'unset'
; CHECK: offset=0, repeat=16, data=0=0x0(SI8)
; CHECK-NEXT: }
@unset = global {i64, i32} undef

; CHECK-LABEL: for 'hi'
; CHECK: offset=0, repeat=1, data=104=
; CHECK-NEXT: offset=1, repeat=1, data=105=
; CHECK-NEXT: offset=2, repeat=1, data=0=
@hi = global [3 x i8] c"hi\00"

; Padding before a member and at the end, none in a packed record; an array repeats its elements' items.
; CHECK-LABEL: for 'bytefirst'
; CHECK: offset=0, repeat=1, data=1=0x1(I8)
; CHECK-NEXT: offset=1, repeat=3, data=0=0x0(SI8)
; CHECK-NEXT: offset=4, repeat=1, data=2=0x2(I32)
@bytefirst = global {i8, i32} {i8 1, i32 2}
; CHECK-LABEL: for 'packed'
; CHECK: offset=0, repeat=1, data=1=0x1(I8)
; CHECK-NEXT: offset=1, repeat=1, data=2=0x2(I32)
; CHECK-NEXT: }
@packed = global <{i8, i32}> <{i8 1, i32 2}>
; A record inside a packed one is laid out from where it starts, not from the variable's alignment: its int is 4 bytes
; into it, at 5.
; CHECK-LABEL: for 'inside_packed'
; CHECK: offset=0, repeat=1, data=1=0x1(I8)
; CHECK-NEXT: offset=1, repeat=1, data=2=0x2(I8)
; CHECK-NEXT: offset=2, repeat=3, data=0=0x0(SI8)
; CHECK-NEXT: offset=5, repeat=1, data=3=0x3(I32)
; CHECK-NEXT: }
@inside_packed = global <{i8, {i8, i32}}> <{i8 1, {i8, i32} {i8 2, i32 3}}>
; An empty record still has its one fill, of no bytes.
; CHECK-LABEL: for 'nothing'
; CHECK-NEXT: {{^  INIT\(0x[0-9a-f]+\)\[1\] = \{$}}
; CHECK-NEXT: offset=0, repeat=0, data=0=0x0(SI8)
; CHECK-NEXT: }
@nothing = global {} zeroinitializer
; CHECK-LABEL: for 'pair'
; CHECK: offset=0, repeat=1, data=1=0x1(I32)
; CHECK-NEXT: offset=4, repeat=1, data=2=0x2(I8)
; CHECK-NEXT: offset=5, repeat=3, data=0=0x0(SI8)
; CHECK-NEXT: offset=8, repeat=1, data=3=0x3(I32)
; CHECK-NEXT: offset=12, repeat=1, data=4=0x4(I8)
; CHECK-NEXT: offset=13, repeat=3, data=0=0x0(SI8)
@pair = global [2 x {i32, i8}] [{i32, i8} {i32 1, i8 2}, {i32, i8} {i32 3, i8 4}]

; An address moved by a number is a sum of the signed 64-bit type; unmoved, the address itself.
; CHECK-LABEL: for 'past_five'
; CHECK: data=(addr(V.five)(P64) + 0x4(SI64))(SI64)
@past_five = global i32* getelementptr (i32, i32* @five, i64 1)
; CHECK-LABEL: for 'at_five'
; CHECK: data=addr(V.five)(P64) )
@at_five = global i32* getelementptr (i32, i32* @five, i64 0)
; CHECK-LABEL: for 'routine'
; CHECK: data=raddr(main)(P64)
@routine = global i32 ()* @main
; CHECK-LABEL: for 'difference'
; CHECK: data=(addr(V.five)(P64) + 0xfffffffffffffffc(SI64))(SI64)
@difference = global i64 sub (i64 ptrtoint (i32* @five to i64), i64 4)
; CHECK-LABEL: for 'unequal'
; CHECK: data=0=0x0
@unequal = global i1 icmp eq (i32 1, i32 2)

define i32 @main() {
  ret i32 0
}
