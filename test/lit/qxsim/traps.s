# A trap ends the program with the status that the host's shell gives its signal, and names the place of the call.
# RUN: qx-clang -fsimdgen %s -o %t
# RUN: %exits 132 qxsim %t 2>&1 | FileCheck %s --check-prefix=TRAP
# RUN: %exits 133 qxsim %t debug 2>&1 | FileCheck %s --check-prefix=DEBUG

# TRAP: qxsim: trap (pc 0x{{[0-9a-f]+}}, in main+0x20)
# DEBUG: qxsim: debugging trap (pc 0x{{[0-9a-f]+}}, in main+0x40)

        .text
        .globl  main
        .type   main,@function
main:   brlt.w  1,%s0,.Ldebug
        lea     %s12,__trap@CALL_LO
        and     %s12,%s12,(32)0
        lea.sl  %s12,__trap@CALL_HI(,%s12)
        bsic    %lr,(,%s12)
.Ldebug:
        lea     %s12,debugtrap@CALL_LO
        and     %s12,%s12,(32)0
        lea.sl  %s12,debugtrap@CALL_HI(,%s12)
        bsic    %lr,(,%s12)
