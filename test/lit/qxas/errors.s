# Each bad line is named, and the object of an earlier run stays as it was.
# RUN: echo old > %t.o
# RUN: %exits 1 qxas %s -o %t.o 2>&1 | FileCheck %s --implicit-check-not=error:
# RUN: grep -qx old %t.o

        frob %s0        # CHECK: errors.s:[[@LINE]]: error: unknown instruction 'frob'
        .frob           # CHECK: :[[@LINE]]: error: unknown directive '.frob'
        or %s0,64,(0)1  # CHECK: :[[@LINE]]: error: or: expected a scalar register or an integer from -64 to 63, not 64
        or %s0,0,1      # CHECK: :[[@LINE]]: error: or: expected a scalar register or a mask immediate, not 1
        or %s0,0,(64)0  # CHECK: :[[@LINE]]: error: or: a mask immediate is
        or %vm1,0,%s1   # CHECK: :[[@LINE]]: error: or: expected a scalar register, not %vm1
        or %s64,0,%s1   # CHECK: :[[@LINE]]: error: or: unknown register '%s64'
        or %s0,,%s1     # CHECK: :[[@LINE]]: error: or: expected an operand before ',%s1'
        or %s0,0        # CHECK: :[[@LINE]]: error: or: expected ',' at the end
        ldz %s0,%s1,%s2 # CHECK: :[[@LINE]]: error: expected the end of the statement before ',%s2'
        fadd.d %s0,1,%s1        # CHECK: :[[@LINE]]: error: fadd.d: expected a scalar register or 0, not 1
        fadd.q %s0,%s2,%s5      # CHECK: :[[@LINE]]: error: fadd.q: a register pair must start at an even register, not %s5
        pvadds %v0,%v1,%v2,%vm3 # CHECK: :[[@LINE]]: error: pvadds: a register pair
        negm %vm0,%vm1          # CHECK: :[[@LINE]]: error: negm: %vm0 cannot be written
        vsubs.l %v0,%v1,%s2     # CHECK: :[[@LINE]]: error: vsubs.l: expected a vector register, not %s2
        vdivs.l %v0,%s1,2       # CHECK: :[[@LINE]]: error: vdivs.l: the dividend or the divisor
        vld %v0,8,%s1,%vm1      # CHECK: :[[@LINE]]: error: expected the end of the statement
        vfia.d %v0,%v1,%s2,%vm1 # CHECK: :[[@LINE]]: error: expected the end of the statement
        lvl 257                 # CHECK: :[[@LINE]]: error: lvl: expected a scalar register or an integer from 0 to 256
        ld %s0,0x80000000(,%fp) # CHECK: :[[@LINE]]: error: ld: the displacement 2147483648 does not fit
        lea %s0,0x100000000     # CHECK: :[[@LINE]]: error: lea: the displacement 4294967296 does not fit
        ld %s0,(64,%fp)         # CHECK: :[[@LINE]]: error: ld: expected a scalar register or an integer from -64
here:   lea %s0,here            # CHECK: :[[@LINE]]: error: lea: an address does not fit in a displacement
        lea %s0,here@MID        # CHECK: :[[@LINE]]: error: lea: unknown suffix '@MID'
        br.l .Lnowhere          # CHECK: :[[@LINE]]: error: br.l: '.Lnowhere' is not defined
here:                           # CHECK: :[[@LINE]]: error: 'here' is already defined
        .set one,1; .set one,1
        .set one,2              # CHECK: :[[@LINE]]: error: 'one' is already defined
        .byte 256               # CHECK: :[[@LINE]]: error: 256 does not fit in 8 bits
        nop                     # CHECK: :[[@LINE]]: error: the instruction is not at a multiple of 8
        .balign 3               # CHECK: :[[@LINE]]: error: the alignment 3
        .long 0x10000000000000000 # CHECK: :[[@LINE]]: error: 0x10000000000000000 does not fit
        .long 1/0               # CHECK: :[[@LINE]]: error: division by zero
        .uleb128 outside-here   # CHECK: :[[@LINE]]: error: 'outside' is not defined
        .ascii "\q"             # CHECK: :[[@LINE]]: error: bad escape
        .bss
        .int 1                  # CHECK: :[[@LINE]]: error: section '.bss' can hold only zeros
        nop                     # CHECK: :[[@LINE]]: error: section '.bss' is not for instructions
        .popsection             # CHECK: :[[@LINE]]: error: .popsection without
        .rept 2                 # CHECK: :[[@LINE]]: error: .rept without .endr
        .loc 7 1 0              # CHECK: :[[@LINE]]: error: no .file has the number 7
