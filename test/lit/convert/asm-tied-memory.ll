; An input tied to a memory output of another type is stored there as the memory's type: the bits of a value of the
; same size, an integer of another size cut or extended by zeros, a floating value of another size converted.
; RUN: simdgen -O0 -mbasic-cg %s -o %t.s
; RUN: qx-clang -fsimdgen %t.s -o %t && qxsim --strict %t | FileCheck %s

target triple = "qx-unknown-linux-gnu"

@format = private constant [28 x i8] c"%lld %d %llx %x %g %g %lld\0A\00"
declare i32 @printf(i8*, ...)

; CHECK: 4294967291 -2 3ff0000000000000 40490fdb 2.5 0.1 -7
define i32 @main() {
  %wide = alloca i64
  %narrow = alloca i16
  %bits = alloca i64
  %single = alloca i32
  %double = alloca double
  %float = alloca float
  %same = alloca i64
  call void asm sideeffect "", "=*m,0"(i64* elementtype(i64) %wide, i32 -5)
  call void asm sideeffect "", "=*m,0"(i16* elementtype(i16) %narrow, i32 65534)
  call void asm sideeffect "", "=*m,0"(i64* elementtype(i64) %bits, double 1.0)
  call void asm sideeffect "", "=*m,0"(i32* elementtype(i32) %single, float 0x400921FB60000000)
  call void asm sideeffect "", "=*m,0"(double* elementtype(double) %double, float 2.5)
  call void asm sideeffect "", "=*m,0"(float* elementtype(float) %float, double 0.1)
  call void asm sideeffect "", "=*m,0"(i64* elementtype(i64) %same, i64 -7)
  %w = load i64, i64* %wide
  %n = load i16, i16* %narrow
  %n32 = sext i16 %n to i32
  %b = load i64, i64* %bits
  %s = load i32, i32* %single
  %d = load double, double* %double
  %f = load float, float* %float
  %f64 = fpext float %f to double
  %m = load i64, i64* %same
  %text = getelementptr [28 x i8], [28 x i8]* @format, i64 0, i64 0
  call i32 (i8*, ...) @printf(i8* %text, i64 %w, i32 %n32, i64 %b, i32 %s, double %d, double %f64, i64 %m)
  ret i32 0
}
