; How calls pass their arguments: by-value copies, the parameter area for structure returns and variable arguments,
; extension attributes, the results of a pair, and calls through pointers with the call site's signature.
; RUN: simdgen -O0 -qP2OPT_show_graph_pre_phase2=true %s -o %t.s 2>&1 | FileCheck %s

target triple = "qx-unknown-linux-gnu"

%struct.T = type { i64, i64, i64 }
declare void @take_t(%struct.T* byval(%struct.T) align 8)
declare void @take_sret(%struct.T* sret(%struct.T), i32)
declare void @take_sret1(i32, %struct.T* sret(%struct.T))
declare void @take_small(i8 signext, i16 zeroext)
declare i32 @vararg(i32, ...)
declare {float, float} @pair()
declare void @plain(i32, i64)

; The callee gets a copy of its 24 bytes, made before the call, and the arguments in memory as well.
; CHECK-LABEL: Entry bblocks: 0(byval,byval)
; CHECK: SLOAD.NV.ND.P64  [[P:t[0-9]+]](P64) V.byval.__dummyarg.0
; CHECK-NEXT: SADDR.NV  [[COPY:t[0-9]+]](P64) V.byval.__byvalarg.0
; CHECK-NEXT: STLOAD.NV.ND.I64  [[W0:t[0-9]+]](I64) [[P]](P64)
; CHECK-NEXT: STSTORE.NV.I64  [[W0]](I64) [[COPY]](P64)
; CHECK-COUNT-2: STSTORE.NV.I64
; CHECK-NEXT: CALL.NV.ARGS_BOTH.HYBRID_SAVES  0 [] [] 1 [P64] {{\[}}[[COPY]](P64)] [W.pointer.void] take_t
define void @byval(%struct.T* %p) {
  call void @take_t(%struct.T* byval(%struct.T) align 8 %p)
  ret void
}

; A structure return in the first argument is passed as it is, with the arguments in memory too; in the second
; argument the attribute changes nothing.
; CHECK-LABEL: Entry bblocks: 0(sret,sret)
; CHECK: CALL.NV.ARGS_BOTH.HYBRID_SAVES  0 [] [] 2 [P64,I32] [{{t[0-9]+}}(P64),0=0x0(I32)] [W.pointer.void,W.i32] take_sret
; CHECK: CALL.NV.ARGS_REGS.HYBRID_SAVES  0 [] [] 2 [I32,P64] [0=0x0(I32),{{t[0-9]+}}(P64)] [W.i32,W.pointer.void] take_sret1
define void @sret(%struct.T* %p, %struct.T* %q) {
  call void @take_sret(%struct.T* sret(%struct.T) %p, i32 0)
  call void @take_sret1(i32 0, %struct.T* sret(%struct.T) %q)
  ret void
}

; Extension attributes give the argument its sign; it keeps its width.
; CHECK-LABEL: Entry bblocks: 0(small,small)
; CHECK: SLOAD.NV.ND.I8  [[A:t[0-9]+]](I8) V.small.__dummyarg.0
; CHECK-NEXT: SLOAD.NV.ND.I16  [[B:t[0-9]+]](I16) V.small.__dummyarg.1
; CHECK-NEXT: CONV.NV.SI8.I8  [[SA:t[0-9]+]](SI8) [[A]](I8)
; CHECK-NEXT: CALL.NV.ARGS_REGS.HYBRID_SAVES  0 [] [] 2 [SI8,I16] {{\[}}[[SA]](SI8),[[B]](I16)] [W.i8,W.i16] take_small
define void @small(i8 %a, i16 %b) {
  call void @take_small(i8 signext %a, i16 zeroext %b)
  ret void
}

; CHECK-LABEL: Entry bblocks: 0(var,var)
; CHECK: CALL.NV.ARGS_BOTH.HYBRID_SAVES  1 [I64] [{{t[0-9]+}}(I64)] 2 [I32,I32] [1=0x1(I32),2=0x2(I32)] [W.i32,W.i32] vararg
define i32 @var() {
  %r = call i32 (i32, ...) @vararg(i32 1, i32 2)
  ret i32 %r
}

; CHECK-LABEL: Entry bblocks: 0(getpair,getpair)
; CHECK: CALL.NV.ARGS_REGS.HYBRID_SAVES  2 [F32,F32] [{{t[0-9]+}}(F32),[[IM:t[0-9]+]](F32)] 0 [] [] [] pair
; CHECK: RET.NV  1 {{\[}}[[IM]](F32)]
define float @getpair() {
  %r = call {float, float} @pair()
  %x = extractvalue {float, float} %r, 1
  ret float %x
}

; CHECK-LABEL: Entry bblocks: 0(indirect,indirect)
; CHECK: SLOAD.NV.ND.P64  [[F:t[0-9]+]](P64) V.indirect.__dummyarg.0
; CHECK-NEXT: PCALL.NV.ARGS_REGS.HYBRID_SAVES  0 [] [] 2 [I32,I64] [1=0x1(I32),2=0x2(I64)] [W.i32,W.i64] [[F]](P64)
; CHECK: CALL.NV.ARGS_REGS.HYBRID_SAVES  0 [] [] 2 [I32,I64] [5=0x5(I32),6=0x6(I64)] [W.i32,W.i64] plain
; CHECK: CALL.NV.ARGS_REGS.HYBRID_SAVES  0 [] [] 2 [I32,I32] [3=0x3(I32),4=0x4(I32)] [W.i32,W.i32] plain
define void @indirect(void (i32, i64)* %f) {
  call void %f(i32 1, i64 2)
  call void bitcast (void (i32, i64)* @plain to void (i32, i32)*)(i32 3, i32 4)
  call void @plain(i32 5, i64 6)
  ret void
}
