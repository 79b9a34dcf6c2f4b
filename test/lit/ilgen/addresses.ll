; Which symbols, subscripts and widths the accesses name. Alias analysis and the vectoriser trust all three.
; RUN: simdgen -mbasic-cg -qP1OPT_show_graph_post_il1_generator=true %s -o %t.s > %t.il 2>&1
; RUN: FileCheck %s < %t.il
; RUN: simdgen -mbasic-cg -qP1OPT_show_routine_scope_symtab=true %s -o %t.s 2>&1 \
; RUN:   | grep -E "^ *(name: U|restricted: TRUE)" | FileCheck %s --check-prefix=RESTRICT

target datalayout = "e-m:e-i64:64-n32:64-S128"
target triple = "qx-unknown-linux-gnu"

%pair = type { i8, i32 }
@g = global [10 x [20 x i32]] zeroinitializer
@s = global %pair zeroinitializer
@gp = global i32* null

; A step over rows moves the row subscript, or is counted in elements. A narrow index is signed.
; CHECK: ASTORE{{.*}} 2 [80={{[^,]*}},4={{[^,]*}}] [t{{[0-9]+}}(I64),1={{.*}} V.g
; CHECK: CONV.NV.SI64.SI32
; CHECK: GIMUL{{.*}},20=
; CHECK: ATSTORE{{.*}} 1 [4={{.*}} U.0.rows.__dummyarg.1
define void @rows(i64 %k, [20 x i32]* %p, i32 %j) {
  %first = getelementptr [10 x [20 x i32]], [10 x [20 x i32]]* @g, i64 0, i64 0
  %a = getelementptr [20 x i32], [20 x i32]* %first, i64 %k, i64 1
  store i32 1, i32* %a
  %b = getelementptr [20 x i32], [20 x i32]* %p, i64 %k, i32 %j
  store i32 2, i32* %b
  ret void
}

; Nothing beyond the store size is touched.
; CHECK: STSTORE.NV.I16 {{.*}} U.0.widths.__dummyarg.0.elem0
; CHECK-NEXT: STSTORE.NV.I8 {{.*}} U.0.widths.__dummyarg.0.elem1
; CHECK: STSTORE.NV.I8 {{.*}} U.0.widths.__dummyarg.1
; CHECK: STSTORE.NV.I64 {{.*}} U.0.widths.__dummyarg.2.elem0
; CHECK-NEXT: STSTORE.NV.I32 {{.*}} U.0.widths.__dummyarg.2.elem1
define void @widths(i24* %p, i1* %b, i96* %w) {
  %x = load i24, i24* %p
  store i24 %x, i24* %p
  %y = load i1, i1* %b
  store i1 %y, i1* %b
  %z = load i96, i96* %w, align 16
  store i96 %z, i96* %w, align 16
  ret void
}

; An access that may leave its member, or goes through a cast, names a type that aliases everything.
; CHECK: ATSTORE{{.*}} W.cast.i8
; CHECK: STSTORE{{.*}} U.0.symbols.__dummyarg.1
; CHECK: STSTORE{{.*}} W.cast.float
; CHECK: STSTORE{{.*}} U.1.symbols.__dummyarg.3
; CHECK: STSTORE{{.*}} U.0.gp
; Only the parameter that is never cast is restricted.
; RESTRICT-NOT: restricted
; RESTRICT: U.0.symbols.__dummyarg.1
; RESTRICT-NEXT: restricted: TRUE
; RESTRICT-NOT: restricted
define void @symbols(i64 %n, i32* noalias %only, i32* noalias %cast, i32** %pp) {
  %bytes = getelementptr %pair, %pair* @s, i64 0, i32 0
  %beyond = getelementptr i8, i8* %bytes, i64 %n
  store i8 1, i8* %beyond
  store i32 2, i32* %only
  %f = bitcast i32* %cast to float*
  store float 3.0, float* %f
  %q = load i32*, i32** %pp
  store i32 4, i32* %q
  %r = load i32*, i32** @gp
  store i32 5, i32* %r
  ret void
}
