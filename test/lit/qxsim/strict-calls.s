# What --strict finds in calls, returns and the stack: each run stops where the fault shows.
# RUN: qx-clang -fsimdgen %s -o %t
# RUN: %exits 139 qxsim --strict %t 2>&1 | FileCheck %s --check-prefix=SCRATCH
# RUN: %exits 139 qxsim --strict %t 2 2>&1 | FileCheck %s --check-prefix=LENGTH
# RUN: %exits 139 qxsim --strict %t 2 3 2>&1 | FileCheck %s --check-prefix=BRANCH
# RUN: %exits 139 qxsim --strict %t 2 3 4 2>&1 | FileCheck %s --check-prefix=SWITCH
# RUN: %exits 139 qxsim --strict %t 2 3 4 5 2>&1 | FileCheck %s --check-prefix=FALL
# RUN: %exits 139 qxsim --strict %t 2 3 4 5 6 2>&1 | FileCheck %s --check-prefix=UNSET
# RUN: %exits 139 qxsim --strict %t 2 3 4 5 6 7 2>&1 | FileCheck %s --check-prefix=LIMIT
# A call of the next function as the last instruction does not run into it.
# RUN: %exits 8 qxsim --strict %t 2 3 4 5 6 7 8

# A routine of the program destroys the scratch registers as a library routine does, and the length too.
# SCRATCH: qxsim: error: cannot read 8 bytes at 0x7fffde22deadde22 (pc 0x{{[0-9a-f]+}}, in main+0x{{[0-9a-f]+}})
# LENGTH:  qxsim: error: the vector length is used before it is set or after a call has destroyed it (pc 0x{{[0-9a-f]+}}, in main+0x{{[0-9a-f]+}})
# BRANCH:  qxsim: error: clobber did not preserve %s18: it was 0x{{[0-9a-f]+}} and is 0x1 (pc 0x{{[0-9a-f]+}}, in clobber+0x8)
# SWITCH:  qxsim: error: switch did not preserve %s19: it was 0x{{[0-9a-f]+}} and is 0x1 (pc 0x{{[0-9a-f]+}}, in switch+0x28)
# FALL:    qxsim: error: main runs past its end into next (pc 0x{{[0-9a-f]+}}, in next)
# UNSET:   qxsim: error: the vector length is used before it is set or after a call has destroyed it (pc 0x{{[0-9a-f]+}}, in main+0x{{[0-9a-f]+}})
# LIMIT:   qxsim: error: cannot write 8 bytes at 0x{{[0-9a-f]+}}, below %sl 0x{{[0-9a-f]+}} (pc 0x{{[0-9a-f]+}}, in main+0x{{[0-9a-f]+}})

        .text
        .globl  main
        .type   main,@function
main:   breq.w  5,%s0,.Lfall
        breq.w  6,%s0,.Lunset
        breq.w  7,%s0,.Llimit
        breq.w  8,%s0,ends_in_call
        st      %lr,8(,%sp)
        st      %s18,48(,%sp)
        lea     %sp,-176(,%sp)                  # where the routines that it calls save theirs
        or      %s18,0,%s0
        or      %s34,0,%s1                      # argv, which no call may rely on keeping
        lvl     4
        lea     %s12,targets-8@LO
        and     %s12,%s12,(32)0
        lea.sl  %s12,targets-8@HI(,%s12)
        sll     %s0,%s0,3
        ld      %s12,(%s0,%s12)
        bsic    %lr,(,%s12)
.Lback: breq.w  2,%s18,.Llength
        ld      %s0,(,%s34)
.Llength:
        vseq    %v0
        lea     %sp,176(,%sp)
        ld      %s18,48(,%sp)
        ld      %lr,8(,%sp)
        or      %s0,0,(0)1
        b.l.t   (,%lr)
.Lunset:
        vseq    %v0
        b.l.t   (,%lr)
.Llimit:
        st      %s0,-8(,%sl)
        b.l.t   (,%lr)
.Lfall:
        or      %s0,0,(0)1

        .globl  next
        .type   next,@function
next:   b.l.t   (,%lr)

        .type   leaf,@function
leaf:   b.l.t   (,%lr)

# Returns to main by a branch, having changed a register that it must keep.
        .type   clobber,@function
clobber:
        lea     %s18,1
        br.l    .Lback

# Has no frame and jumps within itself through a register before it returns.
        .type   switch,@function
switch: sic     %s1
        lea     %s1,16(,%s1)
        b.l     (,%s1)
        nop
        lea     %s19,1
        b.l.t   (,%lr)

        .type   ends_in_call,@function
ends_in_call:
        lea     %s12,exits@LO
        and     %s12,%s12,(32)0
        lea.sl  %s12,exits@HI(,%s12)
        bsic    %lr,(,%s12)
        .type   exits,@function
exits:  br.l    exit

# The routine that main calls, by the number of arguments.
        .data
targets:
        .long   leaf, leaf, clobber, switch
