; A constant that no conversion can fold, a float beyond the integer's range or an infinity, is converted at run time
; as any other value: its result is unspecified, but the routine compiles and runs. Those that fold still do.
; RUN: simdgen -O0 -mbasic-cg %s -o %t.s
; RUN: qx-clang -fsimdgen %t.s -o %t && qxsim --strict %t | FileCheck %s --match-full-lines
; RUN: simdgen -O2 %s -o %t2.s
; RUN: qx-clang -fsimdgen %t2.s -o %t2 && qxsim --strict %t2 | FileCheck %s --match-full-lines

target triple = "qx-unknown-linux-gnu"

@format = constant [8 x i8] c"%d %ld\0a\00"

define void @beyond(i32* %out, i64* %wide, i8* %flag, i32 %n) noinline {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %next, %loop ]
  %a = fptosi float 0xC5C4327800000000 to i32
  store i32 %a, i32* %out
  %b = fptoui double 0x765737765B5551F4 to i32
  store i32 %b, i32* %out
  %c = fptoui float 0xC44720BB00000000 to i64
  store i64 %c, i64* %wide
  %d = fptosi double 0x7FF0000000000000 to i64
  store i64 %d, i64* %wide
  %e = fptosi float 0xBDA1B53580000000 to i1
  %f = zext i1 %e to i8
  store i8 %f, i8* %flag
  %next = add i32 %i, 1
  %more = icmp slt i32 %next, %n
  br i1 %more, label %loop, label %done
done:
  ret void
}

; CHECK: 1500000000 -4000000000
define i32 @main() {
  %out = alloca i32
  %wide = alloca i64
  %flag = alloca i8
  call void @beyond(i32* %out, i64* %wide, i8* %flag, i32 3)
  %a = fptosi float 1.5e9 to i32
  %b = fptosi double -4.0e9 to i64
  call i32 (i8*, ...) @printf(i8* getelementptr ([8 x i8], [8 x i8]* @format, i64 0, i64 0), i32 %a, i64 %b)
  ret i32 0
}

declare i32 @printf(i8*, ...)
