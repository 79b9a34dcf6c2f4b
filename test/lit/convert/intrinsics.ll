; Intrinsics and atomic sizes that the host cannot serve as a reference for.
; RUN: simdgen -O0 -mbasic-cg -fno-fast-math --expand-illegal-atomic %s -o %t.s
; RUN: qx-clang -fsimdgen %t.s -o %t && qxsim %t | FileCheck %s --match-full-lines

target triple = "qx-unknown-linux-gnu"

@doubles = constant [7 x i8] c"%g %g\0a\00"
@words = constant [13 x i8] c"%ld %ld %ld\0a\00"
@relative = constant [2 x i32] [i32 0, i32 -8]

define void @show(i64 %a, i64 %b, i64 %c) {
  call i32 (i8*, ...) @printf(i8* bitcast ([13 x i8]* @words to i8*), i64 %a, i64 %b, i64 %c)
  ret void
}

define void @extremes(double %a, double %b) {
  %max = call double @llvm.maximum.f64(double %a, double %b)
  %min = call double @llvm.minimum.f64(double %a, double %b)
  call i32 (i8*, ...) @printf(i8* bitcast ([7 x i8]* @doubles to i8*), double %max, double %min)
  ret void
}

; A named float lies in the upper half of its slot, and so does an unnamed one.
define void @floats(float %named, ...) {
  %list = alloca i8*
  %raw = bitcast i8** %list to i8*
  call void @llvm.va_start(i8* %raw)
  %a = va_arg i8** %list, float
  %b = va_arg i8** %list, double
  %wide = fpext float %a to double
  call void @extremes(double %wide, double %b)
  ret void
}

define void @passed_on(i64 %x) {
  %cell = alloca i64
  %raw = bitcast i64* %cell to i8*
  call void @llvm.experimental.noalias.scope.decl(metadata !0)
  call void @llvm.memset.p0i8.i32(i8* %raw, i8 -1, i32 8, i1 false)
  %same = call i8* @llvm.strip.invariant.group.p0i8(i8* %raw)
  %noted = call i64 @llvm.annotation.i64(i64 %x, i8* null, i8* null, i32 0)
  %byte = trunc i64 %noted to i8
  store i8 %byte, i8* %same
  %filled = load i64, i64* %cell
  %size = call i64 @llvm.objectsize.i64.p0i8(i8* %raw, i1 false, i1 false, i1 false)
  %target = call i8* @llvm.load.relative.i32(i8* bitcast ([2 x i32]* @relative to i8*), i32 4)
  %address = ptrtoint i8* %target to i64
  %distance = sub i64 %address, ptrtoint ([2 x i32]* @relative to i64)
  call void @show(i64 %filled, i64 %size, i64 %distance)
  ret void
}

define void @wide_atomics() {
  %pair = alloca i128, align 16
  %quad = alloca i256, align 32
  store atomic i128 u0x00000000000000070000000000000001, i128* %pair seq_cst, align 16
  %failed = cmpxchg i128* %pair, i128 1, i128 2 seq_cst seq_cst
  %old = extractvalue {i128, i1} %failed, 0
  %done = cmpxchg i128* %pair, i128 %old, i128 9 seq_cst seq_cst
  %flag = extractvalue {i128, i1} %done, 1
  %new = load atomic i128, i128* %pair acquire, align 16
  %upper = lshr i128 %old, 64
  %a = trunc i128 %upper to i64
  %b = zext i1 %flag to i64
  %extended = zext i128 %new to i256
  %raised = shl i256 %extended, 192
  store atomic i256 %raised, i256* %quad release, align 32
  %again = load atomic i256, i256* %quad monotonic, align 32
  %top = lshr i256 %again, 192
  %c = trunc i256 %top to i64
  call void @show(i64 %a, i64 %b, i64 %c)
  ret void
}

define i32 @main() {
; CHECK: 2 -1
; CHECK-NEXT: 0 -0
; CHECK-NEXT: 0 -0
; CHECK-NEXT: nan nan
; CHECK-NEXT: nan nan
  call void @extremes(double -1.0, double 2.0)
  call void @extremes(double 0.0, double -0.0)
  call void @extremes(double -0.0, double 0.0)
  call void @extremes(double 0x7ff8000000000000, double 1.0)
  call void @extremes(double 0.0, double 0x7ff8000000000000)
; CHECK-NEXT: 2.5 1.5
  call void (float, ...) @floats(float 0.5, float 1.5, double 2.5)
; CHECK-NEXT: -254 -1 -8
  call void @passed_on(i64 2)
; CHECK-NEXT: 7 1 9
  call void @wide_atomics()
  ret i32 0
}

declare i32 @printf(i8*, ...)
declare double @llvm.maximum.f64(double, double)
declare double @llvm.minimum.f64(double, double)
declare void @llvm.va_start(i8*)
declare void @llvm.experimental.noalias.scope.decl(metadata)
declare void @llvm.memset.p0i8.i32(i8*, i8, i32, i1)
declare i8* @llvm.strip.invariant.group.p0i8(i8*)
declare i64 @llvm.annotation.i64(i64, i8*, i8*, i32)
declare i64 @llvm.objectsize.i64.p0i8(i8*, i1, i1, i1)
declare i8* @llvm.load.relative.i32(i8*, i32)

!0 = !{!1}
!1 = distinct !{!1, !2}
!2 = distinct !{!2}
