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
# CHECK: lvs %s46,%v2(4) {{ *}}# %s46 = 0x7fff0442dead0442
# A shift by the width or more shifts every bit out, of the register or of the half.
# CHECK: sll %s47,%s34,64 {{ *}}# %s47 = 0x0
# CHECK: sra.w.sx %s48,%s48,32 {{ *}}# %s48 = 0xffffffffffffffff
# CHECK: vsrl %v4,%v3,%s49 {{ *}}# %v4 = 0x0 0x0{{$}}
# CHECK: pvsll %v4,%v3,%s49 {{ *}}# %v4 = 0xffffffff00000000 0xffffffff00000000{{$}}
# Mode 1 of bswp reverses the upper half too, and the half that .lo and .up clear holds the poison pattern.
# CHECK: bswp %s50,%s50,1 {{ *}}# %s50 = 0x3412000078563412
# CHECK: pvseq.lo %v3 {{ *}}# %v3 = 0x7fffdead00000000 0x7fffdead00000001{{$}}
# The bits that vfmk forms past the length are set.
# CHECK: vfmk.l.gt %vm1,%v4 {{ *}}# %vm1 = 0xfffffffffffffffe 0xffffffffffffffff 0xffffffffffffffff 0xffffffffffffffff
# vsfa shifts every bit out too, and vcp fills the lanes past those it moves up to the length with the pattern.
# CHECK: vsfa %v5,%v3,64,%s34 {{ *}}# %v5 = 0x2 0x2{{$}}
# CHECK: vcp %v5,%v6,%vm1 {{ *}}# %v5 = 0x1 0x2 0x7fffdeaddeadbeef{{$}}
# A lane number past the last reads the pattern and writes nothing.
# CHECK: lvs %s52,%v5(%s51) {{ *}}# %s52 = 0x7fffdeaddeadbeef
# CHECK: lvs %s53,%v5(%s53) {{ *}}# %s53 = 0x7fffff45deadff45
# Of two equal values fmax and fmin give the first, so -0 and +0 give +0.
# CHECK: fmax.d %s55,0,%s54 {{ *}}# %s55 = 0x0{{$}}
# CHECK: vfmin.d %v6,0,%v6 {{ *}}# %v6 = 0x0 0x0 0x0{{$}}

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
        sll     %s47,%s34,64
        lea     %s48,-8
        sra.w.sx %s48,%s48,32
        lvl     2
        lea     %s49,64
        vbrd    %v3,-1
        vsrl    %v4,%v3,%s49
        pvsll   %v4,%v3,%s49
        lea     %s50,0x12345678
        lea.sl  %s50,0x1234(,%s50)
        bswp    %s50,%s50,1
        pvseq.lo %v3
        vseq    %v4
        lvl     1
        vfmk.l.gt %vm1,%v4
        lvl     4
        vbrd    %v5,7
        lvl     2
        vsfa    %v5,%v3,64,%s34
        lvl     3
        vseq    %v6
        vcp     %v5,%v6,%vm1
        lea     %s51,-1
        lsv     %v5(%s51),%s34
        lvs     %s52,%v5(%s51)
        lea     %s53,255
        lvs     %s53,%v5(%s53)
        lea.sl  %s54,-2147483648
        fmax.d  %s55,0,%s54
        vbrd    %v6,%s54
        vfmin.d %v6,0,%v6
        or      %s0,0,(0)1
        b.l.t   (,%lr)
