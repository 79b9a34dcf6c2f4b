; The traces and dumps of a function's conversion.
; RUN: simdgen -mbasic-cg --Zdebug --Zdebug-types=convgraph,phielim,gensrcinfo --dump-inst-result --dump-func-syminfo \
; RUN:   %s -o %t.s > %t.log 2>&1
; RUN: FileCheck %s < %t.log

; The positions of the module's instructions are made before its first routine is converted.
; CHECK: Create POSITION{{.*}} column_num=2, line_num=4,
; CHECK-NEXT: Create POSITION{{.*}} column_num=7, line_num=12,
; CHECK-NEXT: Number of source lines: 13
; CHECK: GENERATE FUNCTION IL
; CHECK-NEXT: Function source line range: {3, 12}
; CHECK: Create POSITION{{.*}} column_num=1, line_num=3,
; CHECK-NEXT: ENTRY
; CHECK: args[1] = { t1(I32) }

; PHI nodes come first. One without a line takes that of the branch that leads to it, others that of a later instruction.
; CHECK: Visit an instruction
; CHECK-NEXT: %i = phi
; CHECK-NEXT: line_num=4,
; CHECK-NEXT: Result [[I:t[0-9]+]](I32)
; CHECK: @llvm.dbg.value
; CHECK: {{^}}  Ignore{{$}}
; CHECK: Ignore intrinsic function call
; CHECK: %next = add
; CHECK-NEXT: line_num=12,
; CHECK-NEXT: GADD.NV.I32 [[NEXT:t[0-9]+]](I32) 2 {{.}}[[I]](I32),1={{.*}} [F,T]
; CHECK-NOT: unreachable
; CHECK: %r = select
; CHECK-NEXT: POSITION is UNKNOWN_POSITION

; CHECK: BBLOCK converted from LLVM BasicBlock
; CHECK: llvm-bb '%dead': ( BBLOCK1 ), exiting=BBLOCK1
; CHECK: llvm-bb '%end': ( BBLOCK3, BBLOCK4, BBLOCK5, BBLOCK6 ), exiting=BBLOCK6
; CHECK-NEXT: Complete exception handling
; CHECK-NEXT: No exception handlers
; CHECK-NEXT: Eliminate PHI nodes

; CHECK: BBLOCK2: [[I]](I32) = PHI [ 0=0x0(I32), BBLOCK0 ], [ [[NEXT]](I32), BBLOCK2 ]
; CHECK: After Create Parallel coplies of PHI nodes
; CHECK: Parallel copies renaming PHI nodes results
; CHECK-NEXT: BBLOCK2:     { [[I]](I32) = [[L:t[0-9]+]](I32) }
; CHECK-NEXT: Parallel copies renaming PHI nodes operands
; CHECK-NEXT: BBLOCK2:     { [[T:t[0-9]+]](I32) = [[NEXT]](I32) }
; CHECK-NEXT: BBLOCK0:     { [[L]](I32) = 0=0x0(I32) }
; CHECK-NEXT: BBLOCK2:     { [[L]](I32) = [[T]](I32) }
; CHECK: Begin Remove PHI nodes (Serialize parallel copies)
; CHECK: normal: [[I]](I32) = [[L:t[0-9]+]](I32)
; CHECK: normal: [[T:t[0-9]+]](I32) = [[NEXT]](I32)
; CHECK: normal: [[L]](I32) = 0=0x0(I32)
; CHECK: normal: [[L]](I32) = [[T]](I32)

; CHECK: < variable SYM_INFO >
; CHECK-DAG: V.count.__dummyarg.0
; CHECK-DAG: V.count.__alloca.0

; --enable-loop-begin is accepted and changes nothing.
; RUN: simdgen -mbasic-cg -qP1OPT_show_graph_post_il1_generator=true %s -o %t.plain.s 2>%t.plain.err
; RUN: simdgen -mbasic-cg --enable-loop-begin -qP1OPT_show_graph_post_il1_generator=true %s -o %t.s 2>%t.err
; RUN: cmp %t.plain.s %t.s
; RUN: cmp %t.plain.err %t.err
; RUN: FileCheck %s --check-prefix=LOOP < %t.err
; LOOP: BBLOCK
; LOOP-NOT: LOOP_BEGIN

target triple = "qx-unknown-linux-gnu"
source_filename = "count.c"

define i32 @count(i32 %n) !dbg !3 {
entry:
  %cell = alloca i32
  call void @llvm.dbg.value(metadata i32 %n, metadata !5, metadata !DIExpression()), !dbg !6
  call void @llvm.donothing()
  br label %loop, !dbg !6
dead:
  unreachable
loop:
  %i = phi i32 [0, %entry], [%next, %loop]
  %next = add i32 %i, -1
  %more = icmp ne i32 %next, %n, !dbg !7
  br i1 %more, label %loop, label %end, !dbg !7
end:
  %r = select i1 %more, i32 %i, i32 5
  ret i32 %r
}

declare void @llvm.dbg.value(metadata, metadata, metadata)
declare void @llvm.donothing()

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!2}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: FullDebug)
!1 = !DIFile(filename: "count.c", directory: "")
!2 = !{i32 2, !"Debug Info Version", i32 3}
!3 = distinct !DISubprogram(name: "count", file: !1, line: 3, type: !4, unit: !0, spFlags: DISPFlagDefinition)
!4 = !DISubroutineType(types: !{})
!5 = !DILocalVariable(name: "n", scope: !3, file: !1, line: 3)
!6 = !DILocation(line: 4, column: 2, scope: !3)
!7 = !DILocation(line: 12, column: 7, scope: !3)
