# The routines of the C library that call back into the program, leave by another way than they came, or keep data of
# the program's up to date.

	.data
	.balign	8
	.weak	stdin, stdout, stderr, __dso_handle, environ, __environ
stdin:	.long	1
stdout:	.long	2
stderr:	.long	3
__dso_handle:
	.long	0
environ:					# set by _start
__environ:
	.long	0

# What getopt and its kin keep between calls, in the order that the library reads them.
	.weak	optarg, optind, opterr, optopt
__qx_option_state:
optarg:	.long	0
optind:	.int	1
opterr:	.int	1
optopt:	.int	63				# '?'

# The zones' names, the seconds west of UTC and whether the zone has summer time, as the host's tzset leaves them.
	.weak	tzname, timezone, daylight
	.balign	8
__qx_zone:
tzname:	.long	.Lno_zone, .Lno_zone
timezone:
	.long	0
daylight:
	.int	0, 0

# What error and error_at_line count and check, in this order, which the library reads and writes through the first.
	.weak	error_message_count, error_one_per_line
error_message_count:
	.int	0
error_one_per_line:
	.int	0
	.section .rodata
.Lno_zone:
	.string	"GMT"

	.text
	.weak	exit, quick_exit, abort, raise, kill, sigprocmask, sigsuspend, setjmp, _setjmp, sigsetjmp, longjmp, _longjmp
	.weak	siglongjmp, bsearch, qsort, qsort_r, setenv, unsetenv, getopt, getopt_long, getopt_long_only, err, errx, verr, verrx
	.weak	__assert_fail, error, error_at_line, scandir, ftw, nftw
	.weak	clone, setitimer, tzset, gmtime, gmtime_r, localtime, localtime_r, mktime, ctime, strftime, alarm
	.globl	__qx_exit, __qx_interrupt_return

__qx_exit:
exit:
	hostcall open_frame
	or	%s18,0,%s0
.Lnext_handler:
	hostcall next_exit_handler
	breq.l	%s1,0,.Lleave
	or	%s12,0,%s1
	bsic	%lr,(,%s12)
	br.l	.Lnext_handler
.Lleave:
	or	%s0,0,%s18
	hostcall leave

# The same, with the handlers of at_quick_exit, and leaving as _Exit does.
quick_exit:
	hostcall open_frame
	or	%s18,0,%s0
	hostcall begin_quick_exit
	br.l	.Lnext_handler

# setenv and unsetenv change the host's environment, which getenv reads, and give environ a copy of the new one.
setenv:
	hostcall set_environment
	br.l	.Lnew_environment
unsetenv:
	hostcall unset_environment
.Lnew_environment:
	breq.l	%s1,0,.Lkept_environment
	lea	%s2,environ@LO
	and	%s2,%s2,(32)0
	lea.sl	%s2,environ@HI(,%s2)
	st	%s1,(,%s2)
.Lkept_environment:
	b.l.t	(,%lr)

# The calls that may read the zone anew, each followed by a copy of what the host's tzset left.
tzset:
	hostcall zone_tzset
	br.l	.Lcopy_zone
gmtime:
	hostcall zone_gmtime
	br.l	.Lcopy_zone
gmtime_r:
	hostcall zone_gmtime_r
	br.l	.Lcopy_zone
localtime:
	hostcall zone_localtime
	br.l	.Lcopy_zone
localtime_r:
	hostcall zone_localtime_r
	br.l	.Lcopy_zone
mktime:
	hostcall zone_mktime
	br.l	.Lcopy_zone
ctime:
	hostcall zone_ctime
	br.l	.Lcopy_zone
strftime:
	hostcall zone_strftime
.Lcopy_zone:
	lea	%s1,__qx_zone@LO
	and	%s1,%s1,(32)0
	lea.sl	%s1,__qx_zone@HI(,%s1)
	hostcall copy_zone			# gives back %s0
	b.l.t	(,%lr)

# err(status, format, ...) and its kin report as warn does, then leave with the status that their service gives back.
err:
	hostcall err_report
	br.l	__qx_exit
errx:
	hostcall errx_report
	br.l	__qx_exit
verr:
	hostcall verr_report
	br.l	__qx_exit
verrx:
	hostcall verrx_report
	br.l	__qx_exit

# error(status, number, format, ...) and error_at_line(status, number, file, line, format, ...) report with the
# address of the count, which the switch follows, after their named arguments, and leave with a status that is not 0.
error:
	lea	%s3,error_message_count@LO
	and	%s3,%s3,(32)0
	lea.sl	%s3,error_message_count@HI(,%s3)
	hostcall error_report
	br.l	.Lleave_on_status
error_at_line:
	lea	%s5,error_message_count@LO
	and	%s5,%s5,(32)0
	lea.sl	%s5,error_message_count@HI(,%s5)
	hostcall error_at_line_report
.Lleave_on_status:
	brne.w	%s0,0,__qx_exit
	b.l.t	(,%lr)

# getopt(count, arguments, options) and getopt_long(count, arguments, options, table, index), with the state that they
# keep after those arguments and then which of them is asked for.
getopt:
	or	%s6,0,(0)1			# short options alone
	br.l	.Lparse_options
getopt_long:
	or	%s6,1,(0)1			# long ones too
	br.l	.Lparse_options
getopt_long_only:
	or	%s6,2,(0)1			# long ones, with one dash or two
.Lparse_options:
	lea	%s5,__qx_option_state@LO
	and	%s5,%s5,(32)0
	lea.sl	%s5,__qx_option_state@HI(,%s5)
	hostcall parse_options
	b.l.t	(,%lr)

# __assert_fail(condition, file, line, routine) reports and aborts, as the host's library does.
__assert_fail:
	hostcall assert_report
	br.l	abort

# deliver_signal(signal, forced, code) gives a handler's first two arguments in %s0-1 and the handler in %s3, or 0 and
# in %s2 what raise returns. While a handler runs, its signals are blocked: %s2 is then the mask to restore after it.
abort:
	hostcall open_frame
	or	%s0,6,(0)1			# SIGABRT
	or	%s1,1,(0)1			# even when it is blocked
	lea	%s2,-6				# SI_TKILL, as raise sends it
	hostcall deliver_signal
	breq.l	%s3,0,.Laborted
	or	%s2,0,(0)1
	or	%s12,0,%s3
	bsic	%lr,(,%s12)
.Laborted:
	hostcall end_as_aborted

# clone(routine, stack, flags, argument): the child runs routine(argument) on that stack and leaves with what it
# returns. clone_process gives the child's id, or in the child 0 with the routine, %sp and argument in %s1-3.
clone:
	hostcall clone_process
	brne.l	%s0,0,.Lcloned
	or	%sp,0,%s2
	or	%s12,0,%s1
	or	%s0,0,%s3
	bsic	%lr,(,%s12)
	hostcall _exit
.Lcloned:
	b.l.t	(,%lr)

# kill reaches the program itself only, as raise does but with the code of kill; signal_to_send gives the signal, or
# 0 and in %s1 what kill returns. Another thread that takes the signal returns from its handler to
# __qx_interrupt_return.
kill:
	lea	%s2,__qx_interrupt_return@LO
	and	%s2,%s2,(32)0
	lea.sl	%s2,__qx_interrupt_return@HI(,%s2)
	hostcall signal_to_send
	or	%s2,0,%s1
	breq.w	%s0,0,.Lnot_sent
	or	%s1,0,(0)1			# SI_USER
	br.l	__qx_send_signal
.Lnot_sent:
	or	%s0,0,%s2
	b.l.t	(,%lr)

# alarm(seconds) tells set_alarm where a handler that its signal interrupts the program for returns: to
# __qx_interrupt_return, whence the program goes on where it was.
alarm:
	lea	%s1,__qx_interrupt_return@LO
	and	%s1,%s1,(32)0
	lea.sl	%s1,__qx_interrupt_return@HI(,%s1)
	hostcall set_alarm
	b.l.t	(,%lr)
# setitimer(which, timer, old) is set_timer's with the same place to return to.
setitimer:
	lea	%s3,__qx_interrupt_return@LO
	and	%s3,%s3,(32)0
	lea.sl	%s3,__qx_interrupt_return@HI(,%s3)
	hostcall set_timer
	b.l.t	(,%lr)
__qx_interrupt_return:
	hostcall resume_interrupted

raise:
	lea	%s1,-6				# SI_TKILL
# (signal, code), the way in for every signal that is sent or that stops waiting.
__qx_send_signal:
	hostcall open_frame
	or	%s2,0,%s1
	or	%s1,0,(0)1			# held back while blocked
	hostcall deliver_signal
	or	%s18,0,%s2
	breq.l	%s3,0,.Lreturn
	or	%s19,0,%s2
	or	%s18,0,(0)1
	or	%s2,0,(0)1			# a null context
	or	%s12,0,%s3
	bsic	%lr,(,%s12)
	or	%s0,0,%s19
	hostcall end_signal_handler
	br.l	.Lpending_then_return

# A signal that was raised while blocked arrives when it is unblocked, before sigprocmask returns.
sigprocmask:
	hostcall open_frame
	hostcall change_signal_mask
	or	%s18,0,%s0
.Lpending_then_return:
	lea	%s12,__qx_deliver_pending@LO
	and	%s12,%s12,(32)0
	lea.sl	%s12,__qx_deliver_pending@HI(,%s12)
	bsic	%lr,(,%s12)
.Lreturn:
	or	%s0,0,%s18
	hostcall close_frame
	b.l.t	(,%lr)

# sigsuspend lets the signals that wait under its mask arrive, and the alarm's when one is set, then gives the old mask
# back, with those that it unblocks in their turn. end_suspension ends the program if no handler ran, as no other
# signal can come.
sigsuspend:
	hostcall open_frame
	hostcall begin_suspension
.Lsuspended:
	lea	%s12,__qx_deliver_pending@LO
	and	%s12,%s12,(32)0
	lea.sl	%s12,__qx_deliver_pending@HI(,%s12)
	bsic	%lr,(,%s12)
	hostcall wait_in_suspension
	brne.w	%s0,0,.Lsuspended
	hostcall end_suspension
	or	%s18,0,%s0
	br.l	.Lpending_then_return

# Delivers each signal that waits and is no longer blocked.
__qx_deliver_pending:
	hostcall open_frame
.Lnext_pending:
	hostcall next_pending_signal
	breq.w	%s0,0,.Lnone_waits
	lea	%s12,__qx_send_signal@LO
	and	%s12,%s12,(32)0
	lea.sl	%s12,__qx_send_signal@HI(,%s12)
	bsic	%lr,(,%s12)
	br.l	.Lnext_pending
.Lnone_waits:
	hostcall close_frame
	b.l.t	(,%lr)

# sigsetjmp keeps the mask after the registers when asked to, and siglongjmp gives it back through sigprocmask,
# which lets the signals that it unblocks arrive before the jump. The jump restores %s18 and %s19.
sigsetjmp:
	hostcall save_signal_mask
	br.l	setjmp

siglongjmp:
	or	%s18,0,%s0
	or	%s19,0,%s1
	hostcall saved_signal_mask
	lea	%s12,sigprocmask@LO
	and	%s12,%s12,(32)0
	lea.sl	%s12,sigprocmask@HI(,%s12)
	bsic	%lr,(,%s12)
	or	%s0,0,%s18
	or	%s1,0,%s19
	br.l	longjmp

# %sl is not saved: the stack keeps what it has grown by.
_setjmp:
setjmp:
	st	%fp,0(,%s0);	st	%lr,8(,%s0);	st	%sp,16(,%s0)
	st	%got,24(,%s0);	st	%plt,32(,%s0)
	st	%s18,40(,%s0);	st	%s19,48(,%s0);	st	%s20,56(,%s0);	st	%s21,64(,%s0)
	st	%s22,72(,%s0);	st	%s23,80(,%s0);	st	%s24,88(,%s0);	st	%s25,96(,%s0)
	st	%s26,104(,%s0);	st	%s27,112(,%s0);	st	%s28,120(,%s0);	st	%s29,128(,%s0)
	st	%s30,136(,%s0);	st	%s31,144(,%s0);	st	%s32,152(,%s0);	st	%s33,160(,%s0)
	or	%s0,0,(0)1
	hostcall poison
	b.l.t	(,%lr)

_longjmp:
longjmp:
	ld	%fp,0(,%s0);	ld	%lr,8(,%s0);	ld	%sp,16(,%s0)
	ld	%got,24(,%s0);	ld	%plt,32(,%s0)
	ld	%s18,40(,%s0);	ld	%s19,48(,%s0);	ld	%s20,56(,%s0);	ld	%s21,64(,%s0)
	ld	%s22,72(,%s0);	ld	%s23,80(,%s0);	ld	%s24,88(,%s0);	ld	%s25,96(,%s0)
	ld	%s26,104(,%s0);	ld	%s27,112(,%s0);	ld	%s28,120(,%s0);	ld	%s29,128(,%s0)
	ld	%s30,136(,%s0);	ld	%s31,144(,%s0);	ld	%s32,152(,%s0);	ld	%s33,160(,%s0)
	adds.w.sx %s0,0,%s1
	cmov.w.eq %s0,(63)0,%s1
	hostcall poison
	or	%s12,0,%lr
	b.l.t	(,%s12)

# bsearch(key, base, count, size, compare), which stay in %s18-22; %s23 is the middle's index and %s24 its address.
bsearch:
	hostcall open_frame
	or	%s18,0,%s0;	or	%s19,0,%s1;	or	%s20,0,%s2;	or	%s21,0,%s3;	or	%s22,0,%s4
.Lhalve:
	or	%s24,0,(0)1
	breq.l	%s20,0,.Lsearched
	srl	%s23,%s20,1
	mulu.l	%s24,%s23,%s21
	addu.l	%s24,%s24,%s19
	or	%s0,0,%s18;	or	%s1,0,%s24;	or	%s12,0,%s22
	bsic	%lr,(,%s12)
	breq.w	%s0,0,.Lsearched
	brgt.w	%s0,0,.Labove
	or	%s20,0,%s23
	br.l	.Lhalve
.Labove:
	addu.l	%s19,%s24,%s21
	subu.l	%s20,%s20,%s23
	lea	%s20,-1(,%s20)
	br.l	.Lhalve
.Lsearched:
	or	%s0,0,%s24
	hostcall close_frame
	b.l.t	(,%lr)

# scandir(path, list, select, compare): the library reads the folder; each entry that select, if there is one, keeps
# goes into the list, which qsort then sorts with compare, if there is one.
#   %s18 list    %s19 select    %s20 compare    %s21 entries in the folder    %s22 the next one    %s23 its block
scandir:
	hostcall open_frame
	or	%s18,0,%s1;	or	%s19,0,%s2;	or	%s20,0,%s3
	hostcall scan_folder
	brlt.w	%s0,0,.Lscanned
	or	%s21,0,%s0
	or	%s22,0,(0)1
.Lnext_entry:
	breq.l	%s22,%s21,.Llist_entries
	or	%s0,0,%s22
	hostcall scanned_entry
	lea	%s22,1(,%s22)
	breq.l	%s0,0,.Llist_entries		# no room: the list fails too
	or	%s23,0,%s0
	or	%s1,1,(0)1			# kept, without select
	breq.l	%s19,0,.Lselected
	or	%s12,0,%s19
	bsic	%lr,(,%s12)
	or	%s1,0,%s0
.Lselected:
	or	%s0,0,%s23
	hostcall keep_scanned_entry		# or frees it
	br.l	.Lnext_entry
.Llist_entries:
	or	%s0,0,%s18
	hostcall list_scanned_entries
	breq.l	%s20,0,.Lscanned
	brle.w	%s0,0,.Lscanned
	or	%s21,0,%s0
	ld	%s0,(,%s18);	or	%s1,0,%s21;	or	%s2,8,(0)1;	or	%s3,0,%s20
	lea	%s12,qsort@LO
	and	%s12,%s12,(32)0
	lea.sl	%s12,qsort@HI(,%s12)
	bsic	%lr,(,%s12)
	or	%s0,0,%s21
.Lscanned:
	hostcall close_frame
	b.l.t	(,%lr)

# ftw(path, routine, open files) and nftw(path, routine, open files, flags): the library walks the tree first, and the
# routine is then called for each file in the host's order, with the path, the struct stat and the struct FTW that the
# library puts into its block at 152, 8 and 0. An answer that stops the walk is what it gives back; ftw has flags -1.
#   %s18 routine    %s19 the block
ftw:
	or	%s3,-1,(0)1
nftw:
	hostcall open_frame
	or	%s18,0,%s1
	hostcall begin_walk
	or	%s19,0,%s0
	or	%s0,-1,(0)1
	breq.l	%s19,0,.Lwalked
.Lnext_step:
	hostcall next_walk_step			# gives what the file is, and 0 after the last, the walk's result
	breq.l	%s1,0,.Lend_walk
	or	%s2,0,%s0
	lea	%s0,152(,%s19);	lea	%s1,8(,%s19);	or	%s3,0,%s19;	or	%s12,0,%s18
	bsic	%lr,(,%s12)
	hostcall answer_walk_step		# gives whether the walk stops, and the answer
	breq.l	%s0,0,.Lnext_step
.Lend_walk:
	or	%s0,0,%s1
	hostcall end_walk
.Lwalked:
	hostcall close_frame
	b.l.t	(,%lr)

# qsort(base, count, size, compare): a stable merge of ever longer runs into a buffer, which is copied back each pass.
# qsort_r(base, count, size, compare, argument) is the same, with the argument third to each comparison; qsort passes 0.
#   %s18 base    %s19 bytes in all    %s20 size    %s21 compare    %s22 buffer    %s23 bytes in a run
#   %s24, %s25 the left run and its end    %s26, %s27 the right run and its end    %s28 where the next element goes
#   %s29 the comparison's argument
qsort:
	or	%s4,0,(0)1
qsort_r:
	hostcall open_frame
	or	%s18,0,%s0;	mulu.l	%s19,%s1,%s2;	or	%s20,0,%s2;	or	%s21,0,%s3;	or	%s23,0,%s2
	or	%s29,0,%s4
	or	%s0,0,%s19
	hostcall malloc
	or	%s22,0,%s0
.Lpass:
	brge.l	%s23,%s19,.Lsorted
	or	%s27,0,%s18
	or	%s28,0,%s22
.Lnext_runs:
	addu.l	%s0,%s18,%s19
	breq.l	%s27,%s0,.Lcopy_back
	or	%s24,0,%s27
	addu.l	%s25,%s24,%s23;	mins.l	%s25,%s25,%s0
	or	%s26,0,%s25
	addu.l	%s27,%s26,%s23;	mins.l	%s27,%s27,%s0
.Lmerge:
	breq.l	%s24,%s25,.Lleft_is_done
	breq.l	%s26,%s27,.Ltake_left
	or	%s0,0,%s24;	or	%s1,0,%s26;	or	%s2,0,%s29;	or	%s12,0,%s21
	bsic	%lr,(,%s12)
	brgt.w	%s0,0,.Ltake_right
.Ltake_left:
	or	%s1,0,%s24
	addu.l	%s24,%s24,%s20
	br.l	.Lmove
.Lleft_is_done:
	breq.l	%s26,%s27,.Lnext_runs
.Ltake_right:
	or	%s1,0,%s26
	addu.l	%s26,%s26,%s20
.Lmove:
	or	%s0,0,%s28;	or	%s2,0,%s20
	hostcall memcpy
	addu.l	%s28,%s28,%s20
	br.l	.Lmerge
.Lcopy_back:
	or	%s0,0,%s18;	or	%s1,0,%s22;	or	%s2,0,%s19
	hostcall memcpy
	sll	%s23,%s23,1
	br.l	.Lpass
.Lsorted:
	or	%s0,0,%s22
	hostcall free
	hostcall close_frame
	b.l.t	(,%lr)
