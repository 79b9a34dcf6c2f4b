# A routine that calls itself as its last act, and whose deepest run branches to its own end: that is where the call
# before came from, but the branch stays within the routine, so --strict takes it for no return.
# RUN: qx-clang -fsimdgen %s -o %t
# RUN: %exits 7 qxsim --strict %t

        .text
        .globl  main
        .type   main,@function
main:   st      %fp,0(,%sp)
        st      %lr,8(,%sp)
        or      %fp,0,%sp
        lea     %sp,-192(,%sp)
        brge.l.t %sp,%sl,.Lroom1; ld %s61,0x18(,%tp); or %s62,0,%s0; lea %s63,0x13b
        shm.l %s63,(%s61); shm.l %sl,8(%s61); shm.l %sp,16(%s61); monc; or %s0,0,%s62
.Lroom1:
        or      %s0,3,(0)1
        lea     %s12,count_down@LO
        and     %s12,%s12,(32)0
        lea.sl  %s12,count_down@HI(,%s12)
        bsic    %lr,(,%s12)
        or      %sp,0,%fp
        ld      %lr,8(,%sp)
        ld      %fp,0(,%sp)
        or      %s0,7,(0)1
        b.l.t   (,%lr)

# count_down(n) calls count_down(n - 1) until n is 0.
        .type   count_down,@function
count_down:
        st      %fp,0(,%sp)
        st      %lr,8(,%sp)
        or      %fp,0,%sp
        lea     %sp,-192(,%sp)
        brge.l.t %sp,%sl,.Lroom2; ld %s61,0x18(,%tp); or %s62,0,%s0; lea %s63,0x13b
        shm.l %s63,(%s61); shm.l %sl,8(%s61); shm.l %sp,16(%s61); monc; or %s0,0,%s62
.Lroom2:
        breq.l  0,%s0,.Lend
        lea     %s0,-1(,%s0)
        lea     %s12,count_down@LO
        and     %s12,%s12,(32)0
        lea.sl  %s12,count_down@HI(,%s12)
        bsic    %lr,(,%s12)
.Lend:  or      %sp,0,%fp
        ld      %lr,8(,%sp)
        ld      %fp,0(,%sp)
        b.l.t   (,%lr)
