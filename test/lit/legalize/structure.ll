; The program ends with status 0 on the host, both as it is and legalised.

; RUN: clang -w %s -lm -o %t.before && %t.before
; RUN: qx-clang -w -O0 -S -emit-llvm %s -o %t.ll
; RUN: sed '/^target /d' %t.ll | clang -w -x ir - -lm -o %t.after && %t.after
; RUN: sed -e '/^target /d' -e '/= type /d' %t.ll | FileCheck %s --implicit-check-not='{{(i24|i72)[ ,)]}}' \
; RUN:   --implicit-check-not=llvm.assume --implicit-check-not=llvm.prefetch \
; RUN:   --implicit-check-not='call {{(afn )?}}double @llvm.pow' --implicit-check-not=frem --implicit-check-not='select (' \
; RUN:   --implicit-check-not='{{(select i1 [^,]*,|phi|load|store) [{]}}' --implicit-check-not='{{(load|store) i1 }}'

%fields = type { i8, i72, [2 x i24] }
%complex = type { double, double }

; CHECK: @fields = internal global <{{.*}}> <{ i8 1, [7 x i8] zeroinitializer, [2 x i64] [i64 2, i64 1], <{ i32, i32 }> <{ i32 16777215, i32 4 }> }>, align 16
; CHECK: @flag = internal global i8 1
; CHECK: @kept = internal global
; CHECK: @llvm.used = appending global [1 x i8*] [i8* bitcast (i32* @kept to i8*)]
@fields = internal global %fields { i8 1, i72 18446744073709551618, [2 x i24] [i24 -1, i24 4] }
@flag = internal global i1 true
@kept = internal global i32 0
@absent = extern_weak global i32
@llvm.used = appending global [1 x i8*] [i8* bitcast (i32* @kept to i8*)], section "llvm.metadata"

; CHECK: define internal i64 @top(i8 signext %{{.*}}, i64 %{{.*}}, i64 %{{.*}}, i64 %{{.*}})
define internal i64 @top(i8 signext %small, i72 %wide, i24 signext %narrow) {
  %high = lshr i72 %wide, 64
  %a = trunc i72 %high to i64
  %b = sext i24 %narrow to i64
  %c = sext i8 %small to i64
  %ab = add i64 %a, %b
  %abc = add i64 %ab, %c
  ret i64 %abc
}

; CHECK-LABEL: @choose(
; CHECK-NOT: ret %complex zeroinitializer
define %complex @choose(i1 %which, %complex* %place) {
  br i1 %which, label %zero, label %loaded
zero:
  ret %complex zeroinitializer
loaded:
  %value = load %complex, %complex* %place
  %chosen = select i1 %which, %complex undef, %complex %value
  ret %complex %chosen
}

define i32 @main() personality i8* bitcast (void ()* @abort to i8*) {
entry:
  %wide = load i72, i72* getelementptr (%fields, %fields* @fields, i32 0, i32 1)
  %narrow = load i24, i24* getelementptr (%fields, %fields* @fields, i32 0, i32 2, i32 0)
  %five = call i64 @top(i8 signext 5, i72 %wide, i24 signext %narrow)
  call void @expect(i64 %five, i64 5)

  %flag = load i1, i1* @flag
  call void @llvm.assume(i1 %flag)
  call void @llvm.prefetch.p0i8(i8* null, i32 0, i32 3, i32 1)
  call void @expect(i64 select (i1 icmp eq (i32* @absent, i32* null), i64 7, i64 8), i64 7)

  %place = alloca %complex
  store %complex { double 2.0, double 7.5 }, %complex* %place
  %called = invoke %complex @choose(i1 false, %complex* %place) to label %join unwind label %unwind
unwind:
  %exception = landingpad { i8*, i32 } cleanup
  br i1 %flag, label %join, label %resume
resume:
  resume { i8*, i32 } %exception
join:
  %z = phi %complex [ %called, %entry ], [ zeroinitializer, %unwind ]
  %nested = insertvalue { i32, [2 x %complex] } zeroinitializer, %complex %z, 1, 1
  %re = extractvalue { i32, [2 x %complex] } %nested, 1, 1, 0
  %im = extractvalue %complex %z, 1
  %rest = frem double %im, %re
  %square = call double @llvm.pow.f64(double %rest, double %re)
  ; Only a pow that may be approximated and gives no NaN is left to simdgen.
  ; CHECK: call nnan afn double @llvm.pow.f64
  %kept = call nnan afn double @llvm.pow.f64(double %rest, double %re)
  %approximate = call afn double @llvm.pow.f64(double %rest, double %re)
  %kept_bits = bitcast double %kept to i64
  call void @expect(i64 %kept_bits, i64 bitcast (double 2.25 to i64))
  %bits = bitcast double %square to i64
  call void @expect(i64 %bits, i64 bitcast (double 2.25 to i64))

  ; The exponent is odd, but not once it is a float.
  %odd = add i32 16777216, 1
  %sign = call float @llvm.powi.f32.i32(float -1.0, i32 %odd)
  %integer = fptosi float %sign to i64
  call void @expect(i64 %integer, i64 -1)
  ret i32 0
}

define void @expect(i64 %actual, i64 %expected) {
  %same = icmp eq i64 %actual, %expected
  br i1 %same, label %good, label %bad
bad:
  call void @abort()
  unreachable
good:
  ret void
}

declare void @abort()
declare void @llvm.assume(i1)
declare void @llvm.prefetch.p0i8(i8*, i32, i32, i32)
declare double @llvm.pow.f64(double, double)
declare float @llvm.powi.f32.i32(float, i32)
