# The C++ library's routines that call back into the program or throw.

	.text
	.weak	_ZNSt3__119__shared_weak_count14__release_weakEv
	.globl	__qx_conversion_error

# The count of weak owners is one less; the last one gone calls the virtual __on_zero_shared_weak.
	.set	WEAK_OWNERS, 16
	.set	ON_ZERO_SHARED_WEAK, 32
_ZNSt3__119__shared_weak_count14__release_weakEv:
	ld	%s1,WEAK_OWNERS(,%s0)
	breq.l	%s1,0,.Lzero_weak
	lea	%s1,-1(,%s1)
	st	%s1,WEAK_OWNERS(,%s0)
	breq.l	%s1,-1,.Lzero_weak
	b.l.t	(,%lr)
.Lzero_weak:
	ld	%s12,(,%s0)
	ld	%s12,ON_ZERO_SHARED_WEAK(,%s12)
	b.l.t	(,%s12)

# A conversion from a string failed: %s0 says how, and %s1 is the text of the exception.
	.set	NO_CONVERSION, 1
__qx_conversion_error:
	or	%s2,0,%s1
	brne.l	%s0,NO_CONVERSION,.Lout_of_range
	lea	%s1,_ZTVSt16invalid_argument@LO; and %s1,%s1,(32)0; lea.sl %s1,_ZTVSt16invalid_argument@HI(,%s1)
	br.l	.Lthrow
.Lout_of_range:
	lea	%s1,_ZTVSt12out_of_range@LO; and %s1,%s1,(32)0; lea.sl %s1,_ZTVSt12out_of_range@HI(,%s1)
.Lthrow:
	lea	%s1,16(,%s1)
	br.l	__qx_throw_standard
