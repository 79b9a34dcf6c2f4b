; The words that an asm statement's operands and clobbers carry to the back end: the constraint's index in bits 8-13,
; its letters, a tie as the tied output's index plus one, and a clobbered register as its number times 4 plus its file.
; RUN: simdgen -O0 -qP2OPT_show_graph_pre_phase2=true -qDGOPT_show_asm_operands=true %s -o %t.s 2>&1 | FileCheck %s
; RUN: qxas %t.s -o %t.o
; RUN: FileCheck %s --check-prefix=TEXT < %t.s

target triple = "qx-unknown-linux-gnu"

; CHECK: EASM.MEM_VOL  0 [] [] 1 [t{{[0-9]+}}(I64)] [32768] 2 [t{{[0-9]+}}(I64),t{{[0-9]+}}(I64)] [33024,2097664] 6 [817,1039,67110144,1538,1794,2048] addu.l %0,%1,%2
; CHECK: EASM.MEM_VOL  0 [] [] 0 [] [] 1 [t{{[0-9]+}}(P64)] [16384] 1 [67108864] # %0
; CHECK: EASM.NV  0 [] [] 2 [t{{[0-9]+}}(I64),t{{[0-9]+}}(I64)] [32768,33024] 0 [] [] 0 [] or %0,0,(0)1
; CHECK: ASM.NV  nop
; A constraint of several letters gives each of them; an integer constant that may be an immediate stays one.
; CHECK: EASM.NV  0 [] [] 1 [t{{[0-9]+}}(I64)] [49152] 2 [t{{[0-9]+}}(I64),7=0x7(I64)] [98560,98816] 0 [] or %0,%2,%1
define i64 @f(i64 %x, i64* %p) {
  %a = call i64 asm sideeffect "addu.l $0,$1,$2", "=r,r,0,~{sx12},~{vm3},~{memory},~{vl},~{vixr},~{cc}"(i64 %x, i64 %x)
  call void asm "# $0", "=*m"(i64* elementtype(i64) %p)
  %pair = call { i64, i64 } asm "or $0,0,(0)1", "=r,=r"()
  %b = extractvalue { i64, i64 } %pair, 1
  call void asm "nop", ""()
  %c0 = add i64 %a, %b
  %c = call i64 asm "or $0,$2,$1", "=rm,ri,ri"(i64 %c0, i64 7)
  ret i64 %c
}

; LLVM's "$$" is a dollar sign. The back end's escape is "%": a statement with operands doubles a percent sign, which
; comes out single again; one without operands keeps its text as it stands.
; CHECK: EASM.MEM_VOL  0 [] [] 1 [t{{[0-9]+}}(I64)] [32768] 1 [t{{[0-9]+}}(I64)] [33024] 0 [] or %0,0,%1 # $5 50%%
; CHECK: ASM.MEM_VOL  nop # $ 5%
; TEXT: {{^}}	or %s{{[0-9]+}},0,%s{{[0-9]+}} # $5 50%{{$}}
; TEXT: {{^}}	nop # $ 5%{{$}}
define i64 @escapes(i64 %x) {
  %a = call i64 asm sideeffect "or $0,0,$1 # $$5 50%", "=r,r"(i64 %x)
  call void asm sideeffect "nop # $$ 5%", ""()
  ret i64 %a
}
