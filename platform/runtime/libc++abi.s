# The C++ support that jumps or calls back into the program.

	.text
	.weak	__cxa_throw, __cxa_rethrow, _Unwind_SjLj_Resume, __cxa_end_catch, __cxa_call_unexpected, _ZSt9terminatev

# Each of the three services prepares the registers for a landing and gives its address, or null.
__cxa_rethrow:
	hostcall rethrow
	br.l	.Lland
_Unwind_SjLj_Resume:
	hostcall resume
	br.l	.Lland
__cxa_throw:
	hostcall throw
.Lland:
	breq.l	%s0,0,.Lterminate
	or	%s12,0,%s0
	b.l.t	(,%s12)

__cxa_end_catch:
	hostcall open_frame
	hostcall end_catch
	or	%s18,0,%s0
	breq.l	%s1,0,.Ldestroyed
	or	%s12,0,%s1
	bsic	%lr,(,%s12)
.Ldestroyed:
	or	%s0,0,%s18
	hostcall free
	hostcall close_frame
	b.l.t	(,%lr)

__cxa_call_unexpected:
	hostcall __cxa_begin_catch
_ZSt9terminatev:				# std::terminate
.Lterminate:
	hostcall open_frame
	hostcall terminate_handler
	breq.l	%s0,0,.Lreport
	or	%s12,0,%s0
	bsic	%lr,(,%s12)
	br.l	abort
.Lreport:
	hostcall report_termination
	br.l	abort

# The exceptions of the language. Such an object only points into its virtual table, here in %s1, which names the type.
	.weak	__cxa_bad_cast, __cxa_bad_typeid, __cxa_throw_bad_array_new_length
__cxa_bad_cast:
	lea	%s1,_ZTVSt8bad_cast@LO; and %s1,%s1,(32)0; lea.sl %s1,_ZTVSt8bad_cast@HI(,%s1)
	br.l	.Lthrow_standard
__cxa_bad_typeid:
	lea	%s1,_ZTVSt10bad_typeid@LO; and %s1,%s1,(32)0; lea.sl %s1,_ZTVSt10bad_typeid@HI(,%s1)
	br.l	.Lthrow_standard
__cxa_throw_bad_array_new_length:
	lea	%s1,_ZTVSt20bad_array_new_length@LO; and %s1,%s1,(32)0; lea.sl %s1,_ZTVSt20bad_array_new_length@HI(,%s1)
	br.l	.Lthrow_standard
.Lbad_alloc:
	lea	%s1,_ZTVSt9bad_alloc@LO; and %s1,%s1,(32)0; lea.sl %s1,_ZTVSt9bad_alloc@HI(,%s1)
.Lthrow_standard:
	hostcall open_frame
	lea	%s18,16(,%s1)
	or	%s0,8,(0)1
	hostcall malloc
	st	%s18,(,%s0)
	ld	%s1,-8(,%s18)
	or	%s2,0,(0)1
	br.l	__cxa_throw

# operator new and operator delete. The forms go through the plain ones, which a program may replace.
	.weak	_Znwm, _Znam, _ZnwmSt11align_val_t, _ZnamSt11align_val_t, _ZnwmRKSt9nothrow_t, _ZnamRKSt9nothrow_t
_Znam:
	br.l	_Znwm
_Znwm:
	hostcall malloc
.Lallocated:
	breq.l	%s0,0,.Lbad_alloc
	b.l.t	(,%lr)
_ZnamSt11align_val_t:
	br.l	_ZnwmSt11align_val_t
_ZnwmSt11align_val_t:
	or	%s2,0,%s0;	or	%s0,0,%s1;	or	%s1,0,%s2
	hostcall memalign
	br.l	.Lallocated
_ZnamRKSt9nothrow_t:
_ZnwmRKSt9nothrow_t:
	hostcall malloc
	b.l.t	(,%lr)

	.weak	_ZdlPv, _ZdaPv, _ZdlPvm, _ZdaPvm, _ZdlPvRKSt9nothrow_t, _ZdaPvRKSt9nothrow_t
	.weak	_ZdlPvSt11align_val_t, _ZdaPvSt11align_val_t, _ZdlPvmSt11align_val_t, _ZdaPvmSt11align_val_t
_ZdaPvm:
_ZdaPvRKSt9nothrow_t:
	br.l	_ZdaPv
_ZdaPv:
_ZdlPvm:
_ZdlPvRKSt9nothrow_t:
	br.l	_ZdlPv
_ZdaPvmSt11align_val_t:
_ZdlPvmSt11align_val_t:
	or	%s1,0,%s2
_ZdaPvSt11align_val_t:
	br.l	_ZdlPvSt11align_val_t
_ZdlPvSt11align_val_t:
_ZdlPv:
	hostcall free
	b.l.t	(,%lr)

	.section .rodata
	.weak	_ZSt7nothrow
_ZSt7nothrow:
	.byte	0
