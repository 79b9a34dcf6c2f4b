# RUN: qx-clang -fsimdgen %s -o %t
# RUN: %exits 6 qxsim --trace --stats %t 2>&1 | FileCheck %s
# After the program's name, an option is the program's.
# RUN: %exits 6 qxsim %t --stats 2>&1 | count 0
# RUN: %exits 2 qxsim --frob %t

# CHECK:      main lvl 4 # length = 4
# CHECK-NEXT: main+0x8 vseq %v0 # %v0 = 0x0 0x1 0x2 0x3{{$}}
# CHECK-NEXT: main+0x10 vsum.l %v1,%v0
# CHECK-NEXT: main+0x18 lvs %s0,%v1(0) # %s0 = 0x6
# CHECK-NEXT: main+0x20 b.l.t 0(,%lr){{$}}
# CHECK:      {{^}}instructions: {{[0-9]+$}}
# CHECK-NEXT: vector instructions: 3
# CHECK-NEXT: vector elements: 8
# CHECK-NEXT: cycles: {{[0-9]+$}}
# CHECK-NOT:  {{.}}

        .globl  main
        .type   main,@function
main:   lvl     4
        vseq    %v0
        vsum.l  %v1,%v0
        lvs     %s0,%v1(0)
        b.l.t   (,%lr)
