# The C++ support that jumps or calls back into the program.

	.text
	.weak	__cxa_allocate_exception, __cxa_throw, __cxa_rethrow, __cxa_end_catch, __cxa_call_unexpected
	.weak	_Unwind_SjLj_Resume, _Unwind_SjLj_RaiseException, _Unwind_SjLj_ForcedUnwind, _Unwind_DeleteException
	.weak	_Unwind_Resume, _Unwind_RaiseException, _Unwind_ForcedUnwind
	.weak	_ZSt9terminatev, _ZSt10unexpectedv, _ZSt13set_terminatePFvvE, _ZSt13get_terminatev
	.weak	_ZSt14set_unexpectedPFvvE, _ZSt14get_unexpectedv

# A program cannot go on without the memory for an exception.
__cxa_allocate_exception:
	hostcall allocate_exception
	breq.l	%s0,0,.Lterminate
	b.l.t	(,%lr)

# Each of these services prepares the registers for a landing and gives its address, or null; then, in %s1, the
# exception if its unwinding is forced, or the reason code for the routine's caller.
__cxa_throw:
	hostcall throw
	br.l	.Lthrown
__cxa_rethrow:
	hostcall rethrow
	br.l	.Lland
# The unwinder has one way of working, so the names of the other are the same routines.
_Unwind_Resume:
_Unwind_SjLj_Resume:
	hostcall resume
.Lland:
	brne.l	%s1,0,.Lforced
.Lthrown:
	breq.l	%s0,0,.Lterminate
.Ljump:
	or	%s12,0,%s0
	b.l.t	(,%s12)
_Unwind_RaiseException:
_Unwind_SjLj_RaiseException:
	hostcall raise_foreign
	brne.l	%s0,0,.Ljump
	or	%s0,0,%s1
	b.l.t	(,%lr)

# The stop routine sees every frame, the end of the stack too, before the unwinder lands in the frame's cleanup or
# catch-all. At the end of the stack it has to leave by itself, unless no code of the program's has run yet.
_Unwind_ForcedUnwind:
_Unwind_SjLj_ForcedUnwind:
	hostcall force_unwinding
.Lforced:
	hostcall open_frame
	or	%s18,0,%s1
.Lnext_frame:
	or	%s0,0,%s18
	hostcall next_forced_frame
	or	%s12,0,%s3
	or	%s5,0,%s2
	or	%s4,0,%s1
	or	%s1,0,%s0
	or	%s3,0,%s18
	ld	%s2,(,%s18)
	or	%s0,1,(0)1			# the version of the interface
	bsic	%lr,(,%s12)
	or	%s1,0,%s0
	or	%s0,0,%s18
	hostcall land_forced
	brne.l	%s0,0,.Ljump
	breq.l	%s1,0,.Lnext_frame
	breq.l	%s1,-1,.Lterminate_open
	breq.l	%s1,-2,abort
	or	%s0,0,%s1
	hostcall close_frame
	b.l.t	(,%lr)

_Unwind_DeleteException:
	ld	%s12,8(,%s0)
	breq.l	%s12,0,.Lreturn
	or	%s1,0,%s0
	or	%s0,1,(0)1			# _URC_FOREIGN_EXCEPTION_CAUGHT
	b.l.t	(,%s12)
.Lreturn:
	b.l.t	(,%lr)

# The last handler of a C++ exception destroys and frees it; that of a foreign one calls its cleanup routine.
__cxa_end_catch:
	hostcall open_frame
	hostcall end_catch
	br.l	.Lfinish

# A std::exception_ptr holds an exception as a handler does.
	.weak	_ZNSt13exception_ptrD1Ev, _ZNSt13exception_ptrD2Ev, _ZNSt13exception_ptraSERKS_
	.weak	_ZSt17rethrow_exceptionSt13exception_ptr
_ZNSt13exception_ptrD1Ev:
_ZNSt13exception_ptrD2Ev:
	hostcall open_frame
	hostcall release_exception_pointer
	br.l	.Lfinish
_ZNSt13exception_ptraSERKS_:
	hostcall open_frame
	or	%s19,0,%s0
	hostcall assign_exception_pointer
	lea	%lr,.Lassigned@LO; and %lr,%lr,(32)0; lea.sl %lr,.Lassigned@HI(,%lr)
	br.l	.Lfinished
.Lassigned:
	or	%s0,0,%s19
	br.l	.Lclose
_ZSt17rethrow_exceptionSt13exception_ptr:
	hostcall rethrow_exception_pointer
	br.l	.Lthrown

# std::nested_exception keeps the exception that is being handled when it is made, in the std::exception_ptr after
# its virtual table.
	.weak	_ZNSt16nested_exceptionC1Ev, _ZNSt16nested_exceptionC2Ev, _ZNSt16nested_exceptionD0Ev
	.weak	_ZNSt16nested_exceptionD1Ev, _ZNSt16nested_exceptionD2Ev, _ZNKSt16nested_exception14rethrow_nestedEv
	.set	NESTED, 8
_ZNSt16nested_exceptionC1Ev:
_ZNSt16nested_exceptionC2Ev:
	lea	%s1,_ZTVSt16nested_exception@LO; and %s1,%s1,(32)0; lea.sl %s1,_ZTVSt16nested_exception@HI(,%s1)
	lea	%s1,16(,%s1)
	st	%s1,(,%s0)
	lea	%s0,NESTED(,%s0)
	br.l	_ZSt17current_exceptionv
_ZNSt16nested_exceptionD1Ev:
_ZNSt16nested_exceptionD2Ev:
	lea	%s0,NESTED(,%s0)
	br.l	_ZNSt13exception_ptrD1Ev
_ZNSt16nested_exceptionD0Ev:
	hostcall open_frame
	or	%s19,0,%s0
	lea	%s0,NESTED(,%s0)
	lea	%s12,_ZNSt13exception_ptrD1Ev@LO; and %s12,%s12,(32)0; lea.sl %s12,_ZNSt13exception_ptrD1Ev@HI(,%s12)
	bsic	%lr,(,%s12)
	or	%s0,0,%s19
	hostcall close_frame
	br.l	_ZdlPv
_ZNKSt16nested_exception14rethrow_nestedEv:
	ld	%s1,NESTED(,%s0)
	breq.l	%s1,0,.Lterminate
	lea	%s0,NESTED(,%s0)
	br.l	_ZSt17rethrow_exceptionSt13exception_ptr

# In an open frame: calls %s2, if any, with %s0 and %s1, then frees the object %s3, if any, and goes on at %lr.
.Lfinish:
	lea	%lr,.Lclose@LO; and %lr,%lr,(32)0; lea.sl %lr,.Lclose@HI(,%lr)
.Lfinished:
	or	%s21,0,%lr
	or	%s18,0,%s3
	breq.l	%s2,0,.Lended
	or	%s12,0,%s2
	bsic	%lr,(,%s12)
# The routine comes back here and not to .Lended: it may end an exception or a std::exception_ptr itself, and its own
# run of these lines may branch there, which the simulator would take for its return.
	or	%s0,0,%s18
	br.l	.Lfree
.Lended:
	or	%s0,0,%s18
.Lfree:
	breq.l	%s0,0,.Lfreed
	hostcall __cxa_free_exception
.Lfreed:
	b.l.t	(,%s21)
.Lclose:
	hostcall close_frame
	b.l.t	(,%lr)

# The services take the library's own handler, which a null one stands for, in the last argument.
_ZSt13set_terminatePFvvE:
	lea	%s1,.Lreport_termination@LO; and %s1,%s1,(32)0; lea.sl %s1,.Lreport_termination@HI(,%s1)
	hostcall set_terminate
	b.l.t	(,%lr)
_ZSt13get_terminatev:
	lea	%s0,.Lreport_termination@LO; and %s0,%s0,(32)0; lea.sl %s0,.Lreport_termination@HI(,%s0)
	hostcall terminate_handler
	b.l.t	(,%lr)
_ZSt14set_unexpectedPFvvE:
	lea	%s1,_ZSt9terminatev@LO; and %s1,%s1,(32)0; lea.sl %s1,_ZSt9terminatev@HI(,%s1)
	hostcall set_unexpected
	b.l.t	(,%lr)
_ZSt14get_unexpectedv:
	lea	%s0,_ZSt9terminatev@LO; and %s0,%s0,(32)0; lea.sl %s0,_ZSt9terminatev@HI(,%s0)
	hostcall unexpected_handler
	b.l.t	(,%lr)

# An exception %s0 that a function's throw() list forbids, taken as caught. Should the unexpected handler throw
# another, that goes on if the list lets it through; else std::bad_exception, if listed; else the program ends.
# The context, of the layout that the compiler's code uses, catches what the handler throws.
	.set	UNEXPECTED_CONTEXT, -112
	.set	CALL_SITE, 8
	.set	EXCEPTION, 16
	.set	TABLE, 56
	.set	FRAME, 64
	.set	LANDING, 72
	.set	STACK, 80
__cxa_call_unexpected:
	hostcall open_frame
	lea	%sp,UNEXPECTED_CONTEXT(,%sp)
	brge.l.t %sp,%sl,.Lunexpected_room			# open_frame has grown the stack only for its own frame
	ld	%s61,0x18(,%tp); or %s62,0,%s0; lea %s63,0x13b
	shm.l	%s63,(%s61); shm.l %sl,8(%s61); shm.l %sp,16(%s61); monc; or %s0,0,%s62
.Lunexpected_room:
	or	%s18,0,%s0
	hostcall __cxa_begin_catch
	lea	%s0,UNEXPECTED_CONTEXT(,%fp)
	lea	%s1,.Lreplaced@LO; and %s1,%s1,(32)0; lea.sl %s1,.Lreplaced@HI(,%s1)
	lea	%s12,.Lregister_catching@LO; and %s12,%s12,(32)0; lea.sl %s12,.Lregister_catching@HI(,%s12)
	bsic	%lr,(,%s12)
	br.l	.Lcall_unexpected
.Lreplaced:
	lea	%s0,UNEXPECTED_CONTEXT(,%fp)
	hostcall _Unwind_SjLj_Unregister
	ld	%s0,UNEXPECTED_CONTEXT+EXCEPTION(,%fp)
	or	%s1,0,%s18
	lea	%s2,_ZTISt13bad_exception@LO; and %s2,%s2,(32)0; lea.sl %s2,_ZTISt13bad_exception@HI(,%s2)
	hostcall replace_unexpected
	or	%s19,0,%s0
	or	%s18,0,%s1
	breq.l	%s19,2,.Lterminate_open		# the replacement is taken as caught, and reported
	lea	%s20,__cxa_end_catch@LO; and %s20,%s20,(32)0; lea.sl %s20,__cxa_end_catch@HI(,%s20)
	breq.l	%s19,0,.Lend_violating
	or	%s12,0,%s20
	bsic	%lr,(,%s12)			# of the replacement
.Lend_violating:
	or	%s12,0,%s20
	bsic	%lr,(,%s12)
	brne.l	%s19,0,.Lthrow_bad_exception
	or	%s0,0,%s18
	hostcall throw_again
	br.l	.Lthrown
.Lthrow_bad_exception:
	lea	%s1,_ZTVSt13bad_exception@LO; and %s1,%s1,(32)0; lea.sl %s1,_ZTVSt13bad_exception@HI(,%s1)
	br.l	.Lthrow_standard

# Registers the context at %s0, in the caller's frame, whose one call site catches everything and lands at %s1.
.Lregister_catching:
	st	%s1,LANDING(,%s0)
	or	%s1,1,(0)1
	st	%s1,CALL_SITE(,%s0)
	lea	%s1,.Lunexpected_table@LO; and %s1,%s1,(32)0; lea.sl %s1,.Lunexpected_table@HI(,%s1)
	st	%s1,TABLE(,%s0)
	st	%fp,FRAME(,%s0)
	st	%sp,STACK(,%s0)
	hostcall _Unwind_SjLj_Register
	b.l.t	(,%lr)

_ZSt10unexpectedv:
	hostcall open_frame
.Lcall_unexpected:
	lea	%s0,_ZSt9terminatev@LO; and %s0,%s0,(32)0; lea.sl %s0,_ZSt9terminatev@HI(,%s0)
	hostcall unexpected_handler
	or	%s12,0,%s0
	bsic	%lr,(,%s12)

_ZSt9terminatev:
.Lterminate:
	hostcall open_frame
.Lterminate_open:
	lea	%s0,.Lreport_termination@LO; and %s0,%s0,(32)0; lea.sl %s0,.Lreport_termination@HI(,%s0)
	hostcall terminate_handler
	or	%s12,0,%s0
	bsic	%lr,(,%s12)
	br.l	abort
.Lreport_termination:
	hostcall open_frame
.Lreport:
	lea	%s0,_ZTISt9exception@LO; and %s0,%s0,(32)0; lea.sl %s0,_ZTISt9exception@HI(,%s0)
	hostcall report_termination
	breq.l	%s0,0,abort
	ld	%s12,(,%s0)
	ld	%s12,16(,%s12)			# what()
	bsic	%lr,(,%s12)
	hostcall report_what
	br.l	abort

# The exceptions of the language and the library: %s1 is the address point of the virtual table, which names the type
# and begins with the destructor. Those of the library carry a copy of the message %s2 after it.
	.weak	__cxa_bad_cast, __cxa_bad_typeid, __cxa_throw_bad_array_new_length, _ZSt17__throw_bad_allocv
	.globl	__qx_throw_standard
__cxa_bad_cast:
	lea	%s1,_ZTVSt8bad_cast@LO; and %s1,%s1,(32)0; lea.sl %s1,_ZTVSt8bad_cast@HI(,%s1)
	br.l	.Lthrow_standard
__cxa_bad_typeid:
	lea	%s1,_ZTVSt10bad_typeid@LO; and %s1,%s1,(32)0; lea.sl %s1,_ZTVSt10bad_typeid@HI(,%s1)
	br.l	.Lthrow_standard
__cxa_throw_bad_array_new_length:
	lea	%s1,_ZTVSt20bad_array_new_length@LO; and %s1,%s1,(32)0; lea.sl %s1,_ZTVSt20bad_array_new_length@HI(,%s1)
	br.l	.Lthrow_standard
_ZSt17__throw_bad_allocv:
.Lbad_alloc:
	lea	%s1,_ZTVSt9bad_alloc@LO; and %s1,%s1,(32)0; lea.sl %s1,_ZTVSt9bad_alloc@HI(,%s1)
.Lthrow_standard:
	lea	%s1,16(,%s1)
	or	%s2,0,(0)1
__qx_throw_standard:
	hostcall open_frame
	or	%s18,0,%s1
	or	%s19,0,%s2
	or	%s0,16,(0)1
	hostcall allocate_exception
	breq.l	%s0,0,.Lterminate_open
	st	%s18,(,%s0)
	breq.l	%s19,0,.Lwithout_message
	or	%s20,0,%s0
	or	%s1,0,%s19
	or	%s2,0,%s18
	hostcall error_from_text
	or	%s0,0,%s20
.Lwithout_message:
	ld	%s1,-8(,%s18)
	ld	%s2,(,%s18)
	br.l	__cxa_throw

# operator new and operator delete. The forms go through the plain ones, which a program may replace.
	.weak	_Znwm, _Znam, _ZnwmSt11align_val_t, _ZnamSt11align_val_t, _ZnwmRKSt9nothrow_t, _ZnamRKSt9nothrow_t
	.weak	_ZnwmSt11align_val_tRKSt9nothrow_t, _ZnamSt11align_val_tRKSt9nothrow_t
# Without the memory they call the new handler until there is, or throw std::bad_alloc if there is none.
_Znam:
	br.l	_Znwm
_ZnamSt11align_val_t:
	br.l	_ZnwmSt11align_val_t
_Znwm:
	or	%s1,0,(0)1			# the usual alignment
_ZnwmSt11align_val_t:
	hostcall new_block
	breq.l	%s0,0,.Lno_memory
	b.l.t	(,%lr)
.Lno_memory:
	breq.l	%s3,0,.Lbad_alloc
	hostcall open_frame
	or	%s18,0,%s1
	or	%s19,0,%s2
	or	%s12,0,%s3
	bsic	%lr,(,%s12)
	or	%s0,0,%s18
	or	%s1,0,%s19
	hostcall close_frame
	br.l	_ZnwmSt11align_val_t
# The forms that do not throw call the plain ones, and give null for whatever those throw. The context, of the layout
# that the compiler's code uses, catches it.
	.set	NOTHROW_CONTEXT, -112
_ZnwmRKSt9nothrow_t:
	lea	%s2,_Znwm@LO; and %s2,%s2,(32)0; lea.sl %s2,_Znwm@HI(,%s2)
	br.l	.Lnew_or_null
_ZnamRKSt9nothrow_t:
	lea	%s2,_Znam@LO; and %s2,%s2,(32)0; lea.sl %s2,_Znam@HI(,%s2)
	br.l	.Lnew_or_null
_ZnwmSt11align_val_tRKSt9nothrow_t:
	lea	%s2,_ZnwmSt11align_val_t@LO; and %s2,%s2,(32)0; lea.sl %s2,_ZnwmSt11align_val_t@HI(,%s2)
	br.l	.Lnew_or_null
_ZnamSt11align_val_tRKSt9nothrow_t:
	lea	%s2,_ZnamSt11align_val_t@LO; and %s2,%s2,(32)0; lea.sl %s2,_ZnamSt11align_val_t@HI(,%s2)
# The size in %s0 and, for the aligned forms, the alignment in %s1 go to the form in %s2.
.Lnew_or_null:
	hostcall open_frame
	lea	%sp,NOTHROW_CONTEXT(,%sp)
	brge.l.t %sp,%sl,.Lnothrow_room			# open_frame has grown the stack only for its own frame
	ld	%s61,0x18(,%tp); or %s62,0,%s0; lea %s63,0x13b
	shm.l	%s63,(%s61); shm.l %sl,8(%s61); shm.l %sp,16(%s61); monc; or %s0,0,%s62
.Lnothrow_room:
	or	%s18,0,%s0
	or	%s19,0,%s2
	or	%s20,0,%s1
	lea	%s0,NOTHROW_CONTEXT(,%fp)
	lea	%s1,.Lno_block@LO; and %s1,%s1,(32)0; lea.sl %s1,.Lno_block@HI(,%s1)
	lea	%s12,.Lregister_catching@LO; and %s12,%s12,(32)0; lea.sl %s12,.Lregister_catching@HI(,%s12)
	bsic	%lr,(,%s12)
	or	%s0,0,%s18
	or	%s1,0,%s20
	or	%s12,0,%s19
	bsic	%lr,(,%s12)
	or	%s18,0,%s0
	lea	%s0,NOTHROW_CONTEXT(,%fp)
	hostcall _Unwind_SjLj_Unregister
	or	%s0,0,%s18
	hostcall close_frame
	b.l.t	(,%lr)
.Lno_block:
	lea	%s0,NOTHROW_CONTEXT(,%fp)
	hostcall _Unwind_SjLj_Unregister
	ld	%s0,NOTHROW_CONTEXT+EXCEPTION(,%fp)
	hostcall __cxa_begin_catch
	lea	%s12,__cxa_end_catch@LO; and %s12,%s12,(32)0; lea.sl %s12,__cxa_end_catch@HI(,%s12)
	bsic	%lr,(,%s12)
	or	%s0,0,(0)1
	hostcall close_frame
	b.l.t	(,%lr)

	.weak	_ZdlPv, _ZdaPv, _ZdlPvm, _ZdaPvm, _ZdlPvRKSt9nothrow_t, _ZdaPvRKSt9nothrow_t
	.weak	_ZdlPvSt11align_val_t, _ZdaPvSt11align_val_t, _ZdlPvmSt11align_val_t, _ZdaPvmSt11align_val_t
	.weak	_ZdlPvSt11align_val_tRKSt9nothrow_t, _ZdaPvSt11align_val_tRKSt9nothrow_t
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
_ZdaPvSt11align_val_tRKSt9nothrow_t:
_ZdlPvSt11align_val_tRKSt9nothrow_t:
	br.l	_ZdlPvSt11align_val_t
_ZdlPvSt11align_val_t:
_ZdlPv:
	hostcall free
	b.l.t	(,%lr)

	.section .rodata
# One call site, whose only action catches everything.
.Lunexpected_table:
	.byte	255, 0
	.uleb128 .Lunexpected_types-.Lunexpected_sites
.Lunexpected_sites:
	.byte	3, 2
	.byte	0, 1
	.sleb128 1, 0
	.balign	8
	.long	0
.Lunexpected_types:

	.weak	_ZSt7nothrow
_ZSt7nothrow:
	.byte	0
