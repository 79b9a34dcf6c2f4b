; Each kind of cast, with the values at its edges: a sign taken from the operand's own width (an i1 becomes 0 or -1,
; an i24 is read as 24 bits), spare bits cleared, wide integers by their words, and bits moved through memory.
; RUN: simdgen -O0 -mbasic-cg %s -o %t.s
; RUN: qx-clang -fsimdgen %t.s -o %t && qxsim %t | FileCheck %s --match-full-lines
; RUN: simdgen -O2 %s -o %t2.s
; RUN: qx-clang -fsimdgen %t2.s -o %t2 && qxsim %t2 | FileCheck %s --match-full-lines

target triple = "qx-unknown-linux-gnu"

@format = constant [17 x i8] c"%ld %ld %ld %ld\0a\00"
@floats = constant [11 x i8] c"%.1f %.1f\0a\00"

define void @show(i64 %a, i64 %b, i64 %c, i64 %d) {
  call i32 (i8*, ...) @printf(i8* getelementptr ([17 x i8], [17 x i8]* @format, i64 0, i64 0), i64 %a, i64 %b, i64 %c, i64 %d)
  ret void
}

; CHECK: -1 -1 -1 1
define void @extend_bit(i1 %c) noinline {
  %a = sext i1 %c to i8
  %b = sext i1 %c to i16
  %d = sext i1 %c to i32
  %e = zext i1 %c to i8
  %a64 = sext i8 %a to i64
  %b64 = sext i16 %b to i64
  %d64 = sext i32 %d to i64
  %e64 = zext i8 %e to i64
  call void @show(i64 %a64, i64 %b64, i64 %d64, i64 %e64)
  ret void
}

; CHECK: -1 16777215 1 -8388608
define void @odd_widths(i32 %x) noinline {
  %n = trunc i32 %x to i24
  %s = sext i24 %n to i64
  %z = zext i24 %n to i64
  %bit = trunc i32 %x to i1
  %bz = zext i1 %bit to i64
  %m = sub i24 %n, 8388607
  %ms = sext i24 %m to i64
  call void @show(i64 %s, i64 %z, i64 %bz, i64 %ms)
  ret void
}

; CHECK: -1 -1 0 -1
; CHECK: 0 -2 0 0
define void @wide(i64 %x) noinline {
  %s = sext i64 %x to i128
  %z = zext i64 %x to i128
  %s.hi128 = lshr i128 %s, 64
  %s.hi = trunc i128 %s.hi128 to i64
  %s.lo = trunc i128 %s to i64
  %z.hi128 = lshr i128 %z, 64
  %z.hi = trunc i128 %z.hi128 to i64
  call void @show(i64 %s.hi, i64 %s.lo, i64 %z.hi, i64 %x)
  %t = trunc i128 %s to i96
  %t.hi96 = lshr i96 %t, 64
  %t.hi = trunc i96 %t.hi96 to i64
  %sh = shl i128 %z, 1
  %sh.lo = trunc i128 %sh to i64
  %sh.hi128 = lshr i128 %sh, 64
  %sh.hi = trunc i128 %sh.hi128 to i64
  %u = add i64 %t.hi, -4294967295
  call void @show(i64 0, i64 %sh.lo, i64 %u, i64 0)
  ret void
}

; CHECK: 4294967295.0 -1.0
; CHECK: 1065353216 3 4294967295 -3
define void @floating(i32 %x, float %f, double %d) noinline {
  %u = uitofp i32 %x to double
  %s = sitofp i32 %x to double
  call i32 (i8*, ...) @printf(i8* getelementptr ([11 x i8], [11 x i8]* @floats, i64 0, i64 0), double %u, double %s)
  %bits = bitcast float %f to i32
  %bits64 = zext i32 %bits to i64
  %fu = fptoui double %d to i8
  %fu64 = zext i8 %fu to i64
  %xu = zext i32 %x to i64
  %neg = fneg double %d
  %fs = fptosi double %neg to i16
  %fs64 = sext i16 %fs to i64
  call void @show(i64 %bits64, i64 %fu64, i64 %xu, i64 %fs64)
  ret void
}

define i32 @main() {
  call void @extend_bit(i1 true)
  call void @odd_widths(i32 -1)
  call void @wide(i64 -1)
  call void @floating(i32 -1, float 1.0, double 3.5)
  ret i32 0
}

declare i32 @printf(i8*, ...)
