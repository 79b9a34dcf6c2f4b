# What --strict finds in the registers that a routine saves and in the requests that grow the stack. Plainly each of
# these wrong programs ends as the right one does: a poison pattern that is the same everywhere restores a register
# from another's slot unchanged, a caller's word at %sp keeps its value, and a request stays where the last one was.
# RUN: qx-clang -fsimdgen %s -o %t
# RUN: %exits 7 qxsim %t
# RUN: %exits 139 qxsim %t 2 2>&1 | FileCheck %s --check-prefix=SLOT
# RUN: %exits 239 qxsim %t 2 3
# RUN: %exits 139 qxsim %t 2 3 4 2>&1 | FileCheck %s --check-prefix=STALE
# RUN: %exits 139 qxsim %t 2 3 4 5 2>&1 | FileCheck %s --check-prefix=LIMIT
# RUN: %exits 139 qxsim %t 2 3 4 5 6 2>&1 | FileCheck %s --check-prefix=UNASKED

# %s25 and %s26 come to main poisoned, each with its own pattern.
# SLOT:  qxsim: error: main did not preserve %s25: it was 0x7fffde19deadde19 and is 0x7fffde1adeadde1a
# A request that leaves out its number finds the pattern where the last one was.
# STALE: qxsim: error: unknown monitor request 0xff6fdead5eadbeef
# LIMIT: qxsim: error: the monitor request names %sl 0x{{[0-9a-f]+}}, but it is 0x{{[0-9a-f]+}}
# The monitor gives no more than it is asked for, so a frame of a few words that it was not asked for is below %sl.
# UNASKED: qxsim: error: cannot write 8 bytes at 0x{{[0-9a-f]+}}, below %sl 0x{{[0-9a-f]+}} (pc 0x{{[0-9a-f]+}}, in deep+0x{{[0-9a-f]+}})

        .text
        .globl  main
        .type   main,@function
main:   st      %fp,0(,%sp)
        st      %lr,8(,%sp)
        st      %s18,48(,%sp)
        st      %s25,104(,%sp)
        st      %s26,112(,%sp)
        or      %fp,0,%sp
        lea     %sp,-176(,%sp)
        or      %s18,0,%s0                      # argc
        brge.l.t %sp,%sl,.Lgrown
        ld      %s61,0x18(,%tp)
        lea     %s63,0x13b
        shm.l   %s63,0x0(%s61)
        shm.l   %sl,0x8(%s61)
        shm.l   %sp,0x10(%s61)
        monc
.Lgrown:
        lea     %s26,deep@LO
        and     %s26,%s26,(32)0
        lea.sl  %s26,deep@HI(,%s26)
        lea     %s0,8192
        or      %s1,0,(0)1
        breq.w  6,%s18,.Lunasked
        breq.w  5,%s18,.Lwrong_limit
        bsic    %lr,(,%s26)
        lea     %s0,16384
        breq.w  4,%s18,.Lno_number
        breq.w  3,%s18,.Lsave_area
        breq.w  2,%s18,.Lwrong_slot
        bsic    %lr,(,%s26)
.Lend:  or      %s0,7,(0)1
        or      %sp,0,%fp
        ld      %s18,48(,%sp)
        ld      %s25,104(,%sp)
.Lrest: ld      %s26,112(,%sp)
        ld      %lr,8(,%sp)
        ld      %fp,0(,%sp)
        b.l.t   (,%lr)
.Lwrong_slot:
        or      %s0,7,(0)1
        or      %sp,0,%fp
        ld      %s18,48(,%sp)
        ld      %s25,112(,%sp)
        br.l    .Lrest
# A word of the area where the routines that main calls save theirs is not main's to keep.
.Lsave_area:
        or      %s25,5,(0)1
        st      %s25,16(,%sp)
        bsic    %lr,(,%s26)
        ld      %s0,16(,%sp)
        or      %sp,0,%fp
        ld      %s18,48(,%sp)
        ld      %s25,104(,%sp)
        br.l    .Lrest
.Lno_number:
        lea     %s1,1
        bsic    %lr,(,%s26)
        br.l    .Lend
.Lwrong_limit:
        lea     %s1,2
        bsic    %lr,(,%s26)
        br.l    .Lend
.Lunasked:
        lea     %s0,32
        lea     %s1,3
        bsic    %lr,(,%s26)
        br.l    .Lend

# deep(bytes, how) has a frame of that size and grows the stack for it: with the whole request, without its number
# (how = 1), naming %sp as %sl (2), or not at all (3).
        .type   deep,@function
deep:   st      %fp,0(,%sp)
        st      %lr,8(,%sp)
        or      %fp,0,%sp
        subs.l  %sp,%sp,%s0
        breq.w  3,%s1,.Lroom
        brge.l.t %sp,%sl,.Lroom
        ld      %s61,0x18(,%tp)
        lea     %s63,0x13b
        breq.w  1,%s1,.Lleave_out
        shm.l   %s63,0x0(%s61)
.Lleave_out:
        shm.l   %sl,0x8(%s61)
        breq.w  2,%s1,.Lname_sp
        br.l    .Lnew_sp
.Lname_sp:
        shm.l   %sp,0x8(%s61)
.Lnew_sp:
        shm.l   %sp,0x10(%s61)
        monc
.Lroom: st      %fp,0(,%sp)                     # the lowest word of the frame
        or      %sp,0,%fp
        ld      %lr,8(,%sp)
        ld      %fp,0(,%sp)
        b.l.t   (,%lr)
