# A program without symbols: under --strict a stub of the library destroys only what its routine may, and a routine of
# the program all that a call may.
# RUN: qx-clang -fsimdgen -s %s -o %t
# RUN: %exits 7 qxsim --strict %t
# RUN: %exits 139 qxsim --strict %t 2 2>&1 | FileCheck %s
# CHECK: qxsim: error: cannot read 8 bytes at 0x7fffde22deadde22 (pc 0x{{[0-9a-f]+}}, in ?)

        .text
        .globl  main
        .type   main,@function
main:   st      %lr,8(,%sp)
        lea     %sp,-176(,%sp)
        or      %s34,0,%s1                      # argv, which __grow_stack keeps and a call of leaf does not
        breq.w  2,%s0,.Lleaf
        or      %s0,0,(0)1
        lea     %s12,__grow_stack@LO
        and     %s12,%s12,(32)0
        lea.sl  %s12,__grow_stack@HI(,%s12)
        bsic    %lr,(,%s12)
        br.l    .Lread
.Lleaf: lea     %s12,leaf@LO
        and     %s12,%s12,(32)0
        lea.sl  %s12,leaf@HI(,%s12)
        bsic    %lr,(,%s12)
.Lread: ld      %s0,(,%s34)
        lea     %sp,176(,%sp)
        ld      %lr,8(,%sp)
        or      %s0,7,(0)1
        b.l.t   (,%lr)

        .type   leaf,@function
leaf:   b.l.t   (,%lr)
