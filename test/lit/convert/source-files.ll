; The positions of every routine, and so the files and the last line of a module, are made before its first routine,
; though only a later routine reaches them: here a header through inlined code and another through a variable's
; description. A place that two routines share has one position.
; RUN: simdgen -O2 --Zdebug --Zdebug-types=gensrcinfo %s -o %t.s 2>&1 | FileCheck %s --check-prefix=TRACE
; RUN: FileCheck %s < %t.s

; TRACE: Create POSITION{{.*}} column_num=5, line_num=3, file_id=1(main.c)
; TRACE-NOT: Create POSITION{{.*}} column_num=5, line_num=3,
; TRACE: Create POSITION{{.*}} line_num=40, file_id=2(b.h)
; TRACE-NOT: Create POSITION{{.*}} column_num=5, line_num=3,
; TRACE: Create POSITION{{.*}} line_num=90, file_id=3(c.h)
; TRACE-NOT: Create POSITION{{.*}} column_num=5, line_num=3,
; TRACE: Number of source lines: 91
; TRACE-NOT: Create POSITION{{.*}} column_num=5, line_num=3,

; CHECK: .file 1 "main.c"
; CHECK-NEXT: .file 2 "b.h"
; CHECK-NEXT: .file 3 "c.h"
; CHECK: first:

target triple = "qx-unknown-linux-gnu"
source_filename = "main.c"

define i32 @first(i32 %n) !dbg !3 {
  %r = add i32 %n, 1, !dbg !6
  ret i32 %r, !dbg !6
}

define i32 @second(i32 %n) !dbg !7 {
  %a = mul i32 %n, 3, !dbg !8
  %b = xor i32 %a, 5
  call void @llvm.dbg.value(metadata i32 %b, metadata !11, metadata !DIExpression()), !dbg !12
  %c = add i32 %b, 1, !dbg !15
  ret i32 %c, !dbg !15
}

declare void @llvm.dbg.value(metadata, metadata, metadata)

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!2}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: FullDebug)
!1 = !DIFile(filename: "main.c", directory: "")
!2 = !{i32 2, !"Debug Info Version", i32 3}
!3 = distinct !DISubprogram(name: "first", file: !1, line: 2, type: !4, unit: !0, spFlags: DISPFlagDefinition)
!4 = !DISubroutineType(types: !{})
!6 = !DILocation(line: 3, column: 5, scope: !3)
!7 = distinct !DISubprogram(name: "second", file: !1, line: 10, type: !4, unit: !0, spFlags: DISPFlagDefinition)
!8 = !DILocation(line: 40, column: 3, scope: !9, inlinedAt: !10)
!9 = distinct !DISubprogram(name: "helper", file: !13, line: 39, type: !4, unit: !0, spFlags: DISPFlagDefinition)
!10 = !DILocation(line: 11, column: 7, scope: !7)
!11 = !DILocalVariable(name: "k", scope: !7, file: !14, line: 90)
!12 = !DILocation(line: 12, column: 1, scope: !7)
!13 = !DIFile(filename: "b.h", directory: "")
!14 = !DIFile(filename: "c.h", directory: "")
!15 = !DILocation(line: 3, column: 5, scope: !7)
