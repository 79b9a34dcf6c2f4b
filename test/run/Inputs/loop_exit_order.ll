; An outer loop around an inner one that leaves from its header to a block of the outer loop. The source lines put
; the arm that stays in the inner loop after the one that leaves it. Shrunk from a program whose build stopped with a
; signal; test/run/loop-exit-order.c runs it and test/lit/vectorize/inner-loop-exit-order.test compiles it.
target triple = "qx-unknown-linux-gnu"

define i32 @f(i1 %stop, i64 %n) {
entry:
  br label %outer

outer:
  %k = phi i64 [ %n, %entry ], [ %k.next, %outer.latch ]
  br i1 true, label %outer.body, label %outer.latch

outer.body:
  br label %inner

inner:
  %j = phi i64 [ 0, %outer.body ], [ 0, %inner.latch ]
  br i1 %stop, label %leave, label %inner.latch

leave:
  br i1 false, label %unreached, label %outer.latch, !dbg !5

unreached:
  br label %outer.latch

inner.latch:
  %j.next = add nsw i64 %j, 1, !dbg !6
  %j.word = trunc i64 %j.next to i32
  %done = icmp eq i32 0, %j.word
  br i1 %done, label %outer.latch, label %inner

outer.latch:
  %r = phi i32 [ 0, %unreached ], [ 0, %leave ], [ 0, %outer ], [ 0, %inner.latch ]
  %more = icmp sgt i64 %k, 0
  %k.next = add nsw i64 %k, -1
  br i1 %more, label %outer, label %exit

exit:
  ret i32 %r
}

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!2}

!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: LineTablesOnly)
!1 = !DIFile(filename: "t.c", directory: ".")
!2 = !{i32 2, !"Debug Info Version", i32 3}
!3 = distinct !DISubprogram(name: "f", scope: !1, file: !1, line: 1, type: !4, unit: !0, spFlags: DISPFlagDefinition)
!4 = !DISubroutineType(types: !{})
!5 = !DILocation(line: 2, scope: !3)
!6 = !DILocation(line: 3, scope: !3)
