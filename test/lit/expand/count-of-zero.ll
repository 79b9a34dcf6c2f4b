; Zero has as many leading and trailing zeros as it has bits.
; RUN: qx-clang -fsimdgen -O0 -w %s -o %t
; RUN: qxsim %t | FileCheck %s
; CHECK: 32 32 64 64

@format = constant [15 x i8] c"%d %d %ld %ld\0A\00"
@zero = global i64 0

define i32 @main() {
  %long = load volatile i64, i64* @zero
  %int = trunc i64 %long to i32
  %a = call i32 @llvm.ctlz.i32(i32 %int, i1 false)
  %b = call i32 @llvm.cttz.i32(i32 %int, i1 false)
  %c = call i64 @llvm.ctlz.i64(i64 %long, i1 false)
  %d = call i64 @llvm.cttz.i64(i64 %long, i1 false)
  %text = getelementptr [15 x i8], [15 x i8]* @format, i64 0, i64 0
  call i32 (i8*, ...) @printf(i8* %text, i32 %a, i32 %b, i64 %c, i64 %d)
  ret i32 0
}

declare i32 @printf(i8*, ...)
declare i32 @llvm.ctlz.i32(i32, i1)
declare i32 @llvm.cttz.i32(i32, i1)
declare i64 @llvm.ctlz.i64(i64, i1)
declare i64 @llvm.cttz.i64(i64, i1)
