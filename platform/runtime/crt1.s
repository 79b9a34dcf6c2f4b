# The start of a program: %s0 = argc, %s1 = argv, %s2 = envp.

	.text
	.globl	_start
	.type	_start,@function
_start:
	or	%s18,0,%s0
	or	%s19,0,%s1
	or	%s20,0,%s2
	lea	%s21,environ@LO; and %s21,%s21,(32)0; lea.sl %s21,environ@HI(,%s21)
	st	%s2,(,%s21)

# As the first exit handlers, the finishing routines run last, and backwards.
	lea	%s21,__fini_array_start@LO; and %s21,%s21,(32)0; lea.sl %s21,__fini_array_start@HI(,%s21)
	lea	%s22,__fini_array_end@LO; and %s22,%s22,(32)0; lea.sl %s22,__fini_array_end@HI(,%s22)
.Lnext_finisher:
	breq.l	%s21,%s22,.Linitialise
	ld	%s0,(,%s21)
	hostcall atexit
	lea	%s21,8(,%s21)
	br.l	.Lnext_finisher

.Linitialise:
	lea	%s21,__preinit_array_start@LO; and %s21,%s21,(32)0; lea.sl %s21,__preinit_array_start@HI(,%s21)
	lea	%s22,__init_array_end@LO; and %s22,%s22,(32)0; lea.sl %s22,__init_array_end@HI(,%s22)
.Lnext_initialiser:				# the linker puts the two arrays end to end
	or	%s0,0,%s18
	or	%s1,0,%s19
	or	%s2,0,%s20
	breq.l	%s21,%s22,.Lrun
	ld	%s12,(,%s21)
	bsic	%lr,(,%s12)
	lea	%s21,8(,%s21)
	br.l	.Lnext_initialiser

.Lrun:
	lea	%s12,main@CALL_LO; and %s12,%s12,(32)0; lea.sl %s12,main@CALL_HI(,%s12)
	bsic	%lr,(,%s12)
	br.l	__qx_exit			# the program may have an `exit` of its own
