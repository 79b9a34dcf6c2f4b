# RUN: qx-clang -fsimdgen %s -o %t
# RUN: %exits 139 qxsim %t 2>&1 | FileCheck %s --check-prefix=WILD
# RUN: %exits 139 qxsim %t jump 2>&1 | FileCheck %s --check-prefix=JUMP

# WILD: qxsim: error: cannot write 8 bytes at 0x10 (pc 0x{{[0-9a-f]+}}, in main+0x8)
# JUMP: qxsim: error: jump to 0x{{[0-9a-f]+}}, where there is no instruction (pc 0x{{[0-9a-f]+}}, in main+0x10)

        .globl  main
        .type   main,@function
main:   brlt.w  1,%s0,.Ljump
        st      %s0,16
.Ljump: b.l     (,%s1)
