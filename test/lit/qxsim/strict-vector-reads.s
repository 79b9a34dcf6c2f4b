# Under --strict a vector load reads as the machine does, page by page: lanes in the page of its first lane, when that
# lane is the program's, read the poison pattern from what is not; a lane on the next page, or a first lane that is not
# the program's, stops it.
# RUN: qx-clang -fsimdgen %s -o %t
# RUN: qxsim --strict --trace %t 2>&1 | FileCheck %s --check-prefix=PAGE
# RUN: %exits 139 qxsim --strict %t 2 2>&1 | FileCheck %s --check-prefix=NEXT
# RUN: %exits 139 qxsim --strict %t 2 3 2>&1 | FileCheck %s --check-prefix=FIRST

# PAGE: lvs %s37,%v0(0) {{ *}}# %s37 = 0x0
# PAGE: lvs %s38,%v0(1) {{ *}}# %s38 = 0xff6fdead5eadbeef
# PAGE: lvs %s39,%v0(11) {{ *}}# %s39 = 0xff6fdead5eadbeef
# NEXT:  qxsim: error: cannot read 8 bytes at 0x{{[0-9a-f]+}}000, past the end of the program's data at 0x{{[0-9a-f]+}}fa8
# FIRST: qxsim: error: cannot read 8 bytes at 0x{{[0-9a-f]+}}fa8, past the end of the program's data at 0x{{[0-9a-f]+}}fa8

        .text
        .globl  main
        .type   main,@function
# Twelve lanes from the last element on stay in its page, the thirteenth is on the next.
main:   lea     %s34,last@LO
        and     %s34,%s34,(32)0
        lea.sl  %s34,last@HI(,%s34)
        lea     %s36,12
        brle.l  %s0,1,.Lload
        lea     %s36,13
        brle.l  %s0,2,.Lload
        lea     %s34,8(,%s34)
        lea     %s36,1
.Lload: lvl     %s36
        vld     %v0,8,%s34
        lvs     %s37,%v0(0)
        lvs     %s38,%v0(1)
        lvs     %s39,%v0(11)
        or      %s0,0,(0)1
        b.l.t   (,%lr)
        .size   main,.-main

# The end of the program's data, 88 bytes before the end of its page.
        .bss
        .balign 4096
        .zero   4000
last:   .zero   8
