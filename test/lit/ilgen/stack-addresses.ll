; A run-time count allocates its bytes with the builtin and keeps the block's address in the pointer variable; what
; lies in the block is reached through the template with that address as base. A fixed array is a local, reached by
; its own symbol.
; RUN: simdgen -mbasic-cg -qP1OPT_show_graph_post_il1_generator=true %s -o %t.s 2>&1 | FileCheck %s

target triple = "qx-unknown-linux-gnu"

; CHECK:      GIMUL.NV.I64 [[SIZE:t[0-9]+]](I64) 2 [4=0x4(I64),{{t[0-9]+}}(I64)]
; CHECK-NEXT: CALL.{{.*}} [[[BLOCK:t[0-9]+]](P64)] 1 [I64] [[[SIZE]](I64)] [W.i64] alloca
; CHECK-NEXT: SSTORE.NV.P64 [[BLOCK]](P64) V.f.__alloca.0
; CHECK-NEXT: ATADDR.NV.3 {{t[0-9]+}}(P64) [[BLOCK]](P64) 1 [4=0x4(SI64)] [[[I:t[0-9]+]](I64)] {{.*}} U.0.f.__alloca.0
; CHECK:      AADDR.NV.3 {{t[0-9]+}}(P64) 1 [4=0x4(SI64)] [[[I]](I64)] {{.*}} V.f.__alloca.1
; CHECK:      AADDR.NV.3 {{t[0-9]+}}(P64) 1 [4=0x4(SI64)] [2=0x2(SI64)] {{.*}} V.f.__alloca.1
; A record's member is a symbol of its own.
; CHECK:      SADDR.NV {{t[0-9]+}}(P64) {{.*}}V.f.__alloca.2.
define i32 @f(i32 %n, i64 %i) {
  %v = alloca i32, i32 %n
  %p = getelementptr i32, i32* %v, i64 %i
  store i32 5, i32* %p
  %a = alloca [4 x i32]
  %q = getelementptr [4 x i32], [4 x i32]* %a, i64 0, i64 %i
  store i32 6, i32* %q
  %s = getelementptr [4 x i32], [4 x i32]* %a, i64 0, i64 2
  call void @use(i32* %s)
  %t = alloca { i32, i64, i32 }
  %m = getelementptr { i32, i64, i32 }, { i32, i64, i32 }* %t, i64 0, i32 2
  call void @use(i32* %m)
  %r = load i32, i32* %p
  ret i32 %r
}

declare void @use(i32*)
