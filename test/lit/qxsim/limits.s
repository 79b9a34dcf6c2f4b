# --max-instructions ends a program that runs too long with a status of its own, and wants a count.
# RUN: qx-clang -fsimdgen %s -o %t
# RUN: %exits 124 qxsim --max-instructions 1000 %t 2>&1 | FileCheck %s
# RUN: qxsim --max-instructions 1000 %t 1
# RUN: %exits 2 qxsim --max-instructions 0 %t 2>&1 | FileCheck %s --check-prefix=COUNT
# RUN: %exits 2 qxsim --max-instructions 1k %t 2>&1 | FileCheck %s --check-prefix=COUNT
# RUN: %exits 2 qxsim --max-instructions 18446744073709551616 %t 2>&1 | FileCheck %s --check-prefix=LARGE
# RUN: qxsim --max-instructions 18446744073709551615 %t 1

# CHECK: qxsim: error: the program did not end within 1000 instructions (pc 0x{{[0-9a-f]+}}, in main+0x8)
# COUNT: qxsim: error: --max-instructions needs a count of 1 or more
# LARGE: qxsim: error: --max-instructions 18446744073709551616 is too large: the largest count is 18446744073709551615

        .globl  main
        .type   main,@function
main:   breq.w  2,%s0,.Lend
.Lagain:
        br.l    .Lagain
.Lend:  or      %s0,0,(0)1
        b.l.t   (,%lr)
