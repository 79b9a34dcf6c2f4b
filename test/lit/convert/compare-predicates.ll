; Every comparison predicate on numbers, equal numbers and a NaN, and the integer ones across the sign, each result
; one bit of a word.
; RUN: simdgen -O0 -mbasic-cg %s -o %t.s
; RUN: qx-clang -fsimdgen %t.s -o %t && qxsim %t | FileCheck %s --match-full-lines
; RUN: simdgen -O2 %s -o %t2.s
; RUN: qx-clang -fsimdgen %t2.s -o %t2 && qxsim %t2 | FileCheck %s --match-full-lines

; CHECK: b8f0
; CHECK-NEXT: 95aa
; CHECK-NEXT: a6cc
; CHECK-NEXT: ff00
; CHECK-NEXT: ff00
; CHECK-NEXT: 30e
; CHECK-NEXT: f2
; CHECK-NEXT: 2a9

target triple = "qx-unknown-linux-gnu"

@format = constant [5 x i8] c"%lx\0a\00"

define void @show(i64 %bits) {
  call i32 (i8*, ...) @printf(i8* getelementptr ([5 x i8], [5 x i8]* @format, i64 0, i64 0), i64 %bits)
  ret void
}

define i64 @floats(double %a, double %b) noinline {
  %r0 = add i64 0, 0
  %c0 = fcmp false double %a, %b
  %z0 = zext i1 %c0 to i64
  %s0 = shl i64 %z0, 0
  %r1 = or i64 %r0, %s0
  %c1 = fcmp oeq double %a, %b
  %z1 = zext i1 %c1 to i64
  %s1 = shl i64 %z1, 1
  %r2 = or i64 %r1, %s1
  %c2 = fcmp ogt double %a, %b
  %z2 = zext i1 %c2 to i64
  %s2 = shl i64 %z2, 2
  %r3 = or i64 %r2, %s2
  %c3 = fcmp oge double %a, %b
  %z3 = zext i1 %c3 to i64
  %s3 = shl i64 %z3, 3
  %r4 = or i64 %r3, %s3
  %c4 = fcmp olt double %a, %b
  %z4 = zext i1 %c4 to i64
  %s4 = shl i64 %z4, 4
  %r5 = or i64 %r4, %s4
  %c5 = fcmp ole double %a, %b
  %z5 = zext i1 %c5 to i64
  %s5 = shl i64 %z5, 5
  %r6 = or i64 %r5, %s5
  %c6 = fcmp one double %a, %b
  %z6 = zext i1 %c6 to i64
  %s6 = shl i64 %z6, 6
  %r7 = or i64 %r6, %s6
  %c7 = fcmp ord double %a, %b
  %z7 = zext i1 %c7 to i64
  %s7 = shl i64 %z7, 7
  %r8 = or i64 %r7, %s7
  %c8 = fcmp ueq double %a, %b
  %z8 = zext i1 %c8 to i64
  %s8 = shl i64 %z8, 8
  %r9 = or i64 %r8, %s8
  %c9 = fcmp ugt double %a, %b
  %z9 = zext i1 %c9 to i64
  %s9 = shl i64 %z9, 9
  %r10 = or i64 %r9, %s9
  %c10 = fcmp uge double %a, %b
  %z10 = zext i1 %c10 to i64
  %s10 = shl i64 %z10, 10
  %r11 = or i64 %r10, %s10
  %c11 = fcmp ult double %a, %b
  %z11 = zext i1 %c11 to i64
  %s11 = shl i64 %z11, 11
  %r12 = or i64 %r11, %s11
  %c12 = fcmp ule double %a, %b
  %z12 = zext i1 %c12 to i64
  %s12 = shl i64 %z12, 12
  %r13 = or i64 %r12, %s12
  %c13 = fcmp une double %a, %b
  %z13 = zext i1 %c13 to i64
  %s13 = shl i64 %z13, 13
  %r14 = or i64 %r13, %s13
  %c14 = fcmp uno double %a, %b
  %z14 = zext i1 %c14 to i64
  %s14 = shl i64 %z14, 14
  %r15 = or i64 %r14, %s14
  %c15 = fcmp true double %a, %b
  %z15 = zext i1 %c15 to i64
  %s15 = shl i64 %z15, 15
  %r16 = or i64 %r15, %s15
  ret i64 %r16
}

define i64 @integers(i32 %a, i32 %b) noinline {
  %r0 = add i64 0, 0
  %c0 = icmp eq i32 %a, %b
  %z0 = zext i1 %c0 to i64
  %s0 = shl i64 %z0, 0
  %r1 = or i64 %r0, %s0
  %c1 = icmp ne i32 %a, %b
  %z1 = zext i1 %c1 to i64
  %s1 = shl i64 %z1, 1
  %r2 = or i64 %r1, %s1
  %c2 = icmp ugt i32 %a, %b
  %z2 = zext i1 %c2 to i64
  %s2 = shl i64 %z2, 2
  %r3 = or i64 %r2, %s2
  %c3 = icmp uge i32 %a, %b
  %z3 = zext i1 %c3 to i64
  %s3 = shl i64 %z3, 3
  %r4 = or i64 %r3, %s3
  %c4 = icmp ult i32 %a, %b
  %z4 = zext i1 %c4 to i64
  %s4 = shl i64 %z4, 4
  %r5 = or i64 %r4, %s4
  %c5 = icmp ule i32 %a, %b
  %z5 = zext i1 %c5 to i64
  %s5 = shl i64 %z5, 5
  %r6 = or i64 %r5, %s5
  %c6 = icmp sgt i32 %a, %b
  %z6 = zext i1 %c6 to i64
  %s6 = shl i64 %z6, 6
  %r7 = or i64 %r6, %s6
  %c7 = icmp sge i32 %a, %b
  %z7 = zext i1 %c7 to i64
  %s7 = shl i64 %z7, 7
  %r8 = or i64 %r7, %s7
  %c8 = icmp slt i32 %a, %b
  %z8 = zext i1 %c8 to i64
  %s8 = shl i64 %z8, 8
  %r9 = or i64 %r8, %s8
  %c9 = icmp sle i32 %a, %b
  %z9 = zext i1 %c9 to i64
  %s9 = shl i64 %z9, 9
  %r10 = or i64 %r9, %s9
  ret i64 %r10
}

define i32 @main() {
  %f0 = call i64 @floats(double 1.0, double 2.0)
  call void @show(i64 %f0)
  %f1 = call i64 @floats(double 2.0, double 2.0)
  call void @show(i64 %f1)
  %f2 = call i64 @floats(double 2.0, double 1.0)
  call void @show(i64 %f2)
  %f3 = call i64 @floats(double 0x7FF8000000000000, double 1.0)
  call void @show(i64 %f3)
  %f4 = call i64 @floats(double 0x7FF8000000000000, double 0x7FF8000000000000)
  call void @show(i64 %f4)
  %i0 = call i64 @integers(i32 -1, i32 1)
  call void @show(i64 %i0)
  %i1 = call i64 @integers(i32 1, i32 -1)
  call void @show(i64 %i1)
  %i2 = call i64 @integers(i32 5, i32 5)
  call void @show(i64 %i2)
  ret i32 0
}

declare i32 @printf(i8*, ...)
