# Where the machine's meaning is our own choice, --strict takes the other one.
# RUN: qx-clang -fsimdgen %s -o %t
# RUN: qxsim --strict --trace %t 2>&1 | FileCheck %s

# Compares give a magnitude other than 1, with the sign as 32 and as 64 bits.
# CHECK: cmps.l %s35,1,%s34 {{ *}}# %s35 = 0xffffffffbffffffe
# CHECK: cmps.w.sx %s36,%s34,(63)0 {{ *}}# %s36 = 0x40000002
# CHECK: fcmp.d %s38,0,%s37 {{ *}}# %s38 = 0xc1d0000000800000
# 32-bit conversions saturate.
# CHECK: cvt.w.d.sx.rz %s40,%s39 {{ *}}# %s40 = 0x7fffffff
# CHECK: cvt.w.d.zx.rz %s41,%s41 {{ *}}# %s41 = 0x80000000
# A NaN that an operation makes keeps its sign and takes another payload.
# CHECK: fdiv.d %s42,0,%s42 {{ *}}# %s42 = 0x{{[0-9a-f]}}ff800000005a5a5
# The floating sum goes from the last lane down.
# CHECK: lvs %s44,%v1(0) {{ *}}# %s44 = 0x3ff0000000000000
# With no active lane a reduction leaves its destination as it was.
# CHECK: lvs %s45,%v2(0) {{ *}}# %s45 = 0x7
# CHECK: lvs %s46,%v2(4) {{ *}}# %s46 = 0x7fffdeaddeadbeef

        .text
        .globl  main
        .type   main,@function
main:   lea     %s34,2
        cmps.l  %s35,1,%s34
        cmps.w.sx %s36,%s34,(63)0
        cvt.d.l %s37,%s34
        fcmp.d  %s38,0,%s37
        lea     %s39,1
        sll     %s39,%s39,60
        cvt.d.l %s39,%s39
        cvt.w.d.sx.rz %s40,%s39
        fsub.d  %s41,0,%s39
        cvt.w.d.zx.rz %s41,%s41
        lea     %s42,0
        fdiv.d  %s42,0,%s42
# 1, 2^60 and -2^60: from the first lane up the sum is 0, from the last down 1.
        lvl     3
        vbrd    %v0,%s39
        lea     %s43,1
        cvt.d.l %s43,%s43
        lsv     %v0(0),%s43
        fsub.d  %s43,0,%s39
        lsv     %v0(2),%s43
        vfsum.d %v1,%v0
        lvs     %s44,%v1(0)
# With no lane active, lane 0 and lane 4 of the result.
        vbrd    %v2,7
        lvl     0
        vsum.l  %v2,%v0
        lvs     %s45,%v2(0)
        vrmaxs.l.fst %v2,%v0
        lvs     %s46,%v2(4)
        or      %s0,0,(0)1
        b.l.t   (,%lr)
