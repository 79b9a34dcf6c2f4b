# A mix like compiled code: calls, loads, stores, branches, integer and floating arithmetic.
	.text
	.globl	main
	.type	main,@function
main:	st	%fp,0x0(,%sp)
	st	%lr,0x8(,%sp)
	or	%fp,0,%sp
	st	%s18,48(,%fp)
	lea	%sp,-176(,%fp)
	lea	%s18,200000
.Lround:
	lea	%s0,table@LO
	and	%s0,%s0,(32)0
	lea.sl	%s0,table@HI(,%s0)
	lea	%s12,mix@LO
	and	%s12,%s12,(32)0
	lea.sl	%s12,mix@HI(,%s12)
	bsic	%lr,(,%s12)
	adds.l	%s18,-1,%s18
	brlt.l	0,%s18,.Lround
	or	%s0,0,(0)1
	ld	%s18,48(,%fp)
	or	%sp,0,%fp
	ld	%lr,0x8(,%sp)
	ld	%fp,0x0(,%sp)
	b.l.t	(,%lr)

	.type	mix,@function
mix:	or	%s1,0,(0)1
	or	%s4,0,(0)1
.Lnext:	sll	%s2,%s1,3
	ld	%s3,(%s2,%s0)
	muls.l	%s3,33,%s3
	xor	%s3,%s3,%s1
	st	%s3,(%s2,%s0)
	cvt.d.l	%s5,%s3
	fadd.d	%s4,%s4,%s5
	cmps.l	%s6,%s3,%s1
	cmov.l.lt	%s7,%s3,%s6
	adds.w.sx	%s1,1,%s1
	brgt.w	63,%s1,.Lnext
	b.l.t	(,%lr)

	.local	table
.comm table,512,8
