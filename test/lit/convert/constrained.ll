; Each floating-point operation that may assume neither the rounding mode nor the absence of exceptions has the
; meaning of the plain one: the library rounds to nearest only and raises no exceptions.
; RUN: simdgen -O0 -mbasic-cg -fno-fast-math %s -o %t.s
; RUN: qx-clang -fsimdgen %t.s -o %t -lm && qxsim %t | FileCheck %s --match-full-lines

target triple = "qx-unknown-linux-gnu"

@format = constant [4 x i8] c"%g\0a\00"

define void @show(double %x) {
  call i32 (i8*, ...) @printf(i8* getelementptr ([4 x i8], [4 x i8]* @format, i64 0, i64 0), double %x)
  ret void
}

; CHECK: 2.5
; CHECK-NEXT: 13
; CHECK-NEXT: 2
; CHECK-NEXT: 3
; CHECK-NEXT: 1
; CHECK-NEXT: 0
; CHECK-NEXT: 1
define i32 @main() strictfp {
  %sum = call double @llvm.experimental.constrained.fadd.f64(double 1.0, double 1.5, metadata !"round.dynamic", metadata !"fpexcept.strict") strictfp
  call void @show(double %sum)
  %fused = call double @llvm.experimental.constrained.fmuladd.f64(double %sum, double 4.0, double 3.0, metadata !"round.dynamic", metadata !"fpexcept.strict") strictfp
  call void @show(double %fused)
  %whole = call i64 @llvm.experimental.constrained.lrint.i64.f64(double %sum, metadata !"round.dynamic", metadata !"fpexcept.strict") strictfp
  %back = call double @llvm.experimental.constrained.sitofp.f64.i64(i64 %whole, metadata !"round.dynamic", metadata !"fpexcept.strict") strictfp
  call void @show(double %back)
  %up = call double @llvm.experimental.constrained.ceil.f64(double %sum, metadata !"fpexcept.strict") strictfp
  call void @show(double %up)
  %less = call i1 @llvm.experimental.constrained.fcmps.f64(double %sum, double %up, metadata !"olt", metadata !"fpexcept.strict") strictfp
  %flag = uitofp i1 %less to double
  call void @show(double %flag)
  %nan = fdiv double 0.0, 0.0
  %unordered = call i1 @llvm.experimental.constrained.fcmp.f64(double %nan, double %nan, metadata !"oeq", metadata !"fpexcept.strict") strictfp
  %none = uitofp i1 %unordered to double
  call void @show(double %none)
  %rest = call double @llvm.experimental.constrained.frem.f64(double %fused, double %up, metadata !"round.dynamic", metadata !"fpexcept.strict") strictfp
  %narrow = call float @llvm.experimental.constrained.fptrunc.f32.f64(double %rest, metadata !"round.dynamic", metadata !"fpexcept.strict") strictfp
  %wide = call double @llvm.experimental.constrained.fpext.f64.f32(float %narrow, metadata !"fpexcept.strict") strictfp
  %root = call double @llvm.experimental.constrained.sqrt.f64(double %wide, metadata !"round.dynamic", metadata !"fpexcept.strict") strictfp
  %square = call double @llvm.experimental.constrained.pow.f64(double %root, double 2.0, metadata !"round.dynamic", metadata !"fpexcept.strict") strictfp
  %rounded = call double @llvm.experimental.constrained.nearbyint.f64(double %square, metadata !"round.dynamic", metadata !"fpexcept.strict") strictfp
  call void @show(double %rounded)
  ret i32 0
}

; Declared but not called: nothing to refuse.
declare double @llvm.experimental.constrained.fdiv.f64(double, double, metadata, metadata)
declare double @llvm.experimental.constrained.fadd.f64(double, double, metadata, metadata)
declare double @llvm.experimental.constrained.fmuladd.f64(double, double, double, metadata, metadata)
declare i64 @llvm.experimental.constrained.lrint.i64.f64(double, metadata, metadata)
declare double @llvm.experimental.constrained.sitofp.f64.i64(i64, metadata, metadata)
declare double @llvm.experimental.constrained.ceil.f64(double, metadata)
declare i1 @llvm.experimental.constrained.fcmps.f64(double, double, metadata, metadata)
declare i1 @llvm.experimental.constrained.fcmp.f64(double, double, metadata, metadata)
declare double @llvm.experimental.constrained.frem.f64(double, double, metadata, metadata)
declare float @llvm.experimental.constrained.fptrunc.f32.f64(double, metadata, metadata)
declare double @llvm.experimental.constrained.fpext.f64.f32(float, metadata)
declare double @llvm.experimental.constrained.sqrt.f64(double, metadata, metadata)
declare double @llvm.experimental.constrained.pow.f64(double, double, metadata, metadata)
declare double @llvm.experimental.constrained.nearbyint.f64(double, metadata, metadata)
declare i32 @printf(i8*, ...)
