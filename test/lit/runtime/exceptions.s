# An exception passes a cleanup and a handler of another type, and is caught as its base class.
# RUN: qx-clang++ -fsimdgen %s -o %t
# RUN: %exits 2 qxsim %t > %t.out && FileCheck %s < %t.out
# CHECK:      cleanup
# CHECK-NEXT: std::bad_cast

# With an argument nothing catches it, and nothing is unwound.
# RUN: %exits 134 qxsim %t uncaught > %t.out 2>&1 && FileCheck %s --check-prefix=UNCAUGHT < %t.out
# UNCAUGHT-NOT: cleanup
# UNCAUGHT: libc++abi: terminating with uncaught exception of type std::bad_cast: std::bad_cast

	.set CONTEXT, -112
	.set CALL_SITE, CONTEXT + 8
	.globl main
main:	lea %sp,-352(,%sp); lea %fp,352(,%sp)
	brge.l.t %sp,%sl,.Lroom1; ld %s61,0x18(,%tp); or %s62,0,%s0; lea %s63,0x13b
	shm.l %s63,(%s61); shm.l %sl,8(%s61); shm.l %sp,16(%s61); monc; or %s0,0,%s62
.Lroom1:
	st %s0,CALL_SITE(,%fp)
	lea %s1,main_table@LO; and %s1,%s1,(32)0; lea.sl %s1,main_table@HI(,%s1)
	lea %s2,main_landing@LO; and %s2,%s2,(32)0; lea.sl %s2,main_landing@HI(,%s2)
	lea %s12,register@LO; and %s12,%s12,(32)0; lea.sl %s12,register@HI(,%s12); bsic %lr,(,%s12)
	lea %s12,inner@LO; and %s12,%s12,(32)0; lea.sl %s12,inner@HI(,%s12); bsic %lr,(,%s12)
	br.l abort
main_landing:
	ld %s0,CALL_SITE(,%fp); brne.l %s0,5,abort
	ld %s0,CONTEXT+16(,%fp)
	lea %s12,__cxa_begin_catch@LO; and %s12,%s12,(32)0; lea.sl %s12,__cxa_begin_catch@HI(,%s12); bsic %lr,(,%s12)
	ld %s12,(,%s0); ld %s12,16(,%s12); bsic %lr,(,%s12)
	lea %s12,puts@LO; and %s12,%s12,(32)0; lea.sl %s12,puts@HI(,%s12); bsic %lr,(,%s12)
	lea %s12,__cxa_end_catch@LO; and %s12,%s12,(32)0; lea.sl %s12,__cxa_end_catch@HI(,%s12); bsic %lr,(,%s12)
	ld %s0,CONTEXT+24(,%fp)
	br.l exit

inner:	lea %sp,-352(,%sp); lea %fp,352(,%sp)
	brge.l.t %sp,%sl,.Lroom2; ld %s61,0x18(,%tp); or %s62,0,%s0; lea %s63,0x13b
	shm.l %s63,(%s61); shm.l %sl,8(%s61); shm.l %sp,16(%s61); monc; or %s0,0,%s62
.Lroom2:
	or %s0,1,(0)1; st %s0,CALL_SITE(,%fp)
	lea %s1,inner_table@LO; and %s1,%s1,(32)0; lea.sl %s1,inner_table@HI(,%s1)
	lea %s2,inner_landing@LO; and %s2,%s2,(32)0; lea.sl %s2,inner_landing@HI(,%s2)
	lea %s12,register@LO; and %s12,%s12,(32)0; lea.sl %s12,register@HI(,%s12); bsic %lr,(,%s12)
	lea %s12,__cxa_bad_cast@LO; and %s12,%s12,(32)0; lea.sl %s12,__cxa_bad_cast@HI(,%s12); bsic %lr,(,%s12)
	br.l abort
inner_landing:
	lea %s0,cleanup@LO; and %s0,%s0,(32)0; lea.sl %s0,cleanup@HI(,%s0)
	lea %s12,puts@LO; and %s12,%s12,(32)0; lea.sl %s12,puts@HI(,%s12); bsic %lr,(,%s12)
	or %s0,-1,(0)1; st %s0,CALL_SITE(,%fp)
	ld %s0,CONTEXT+16(,%fp)
	lea %s12,_Unwind_SjLj_Resume@LO; and %s12,%s12,(32)0; lea.sl %s12,_Unwind_SjLj_Resume@HI(,%s12); bsic %lr,(,%s12)

register:
	lea %s0,CONTEXT(,%fp); st %s1,56(,%s0); st %fp,64(,%s0); st %s2,72(,%s0); st %sp,80(,%s0)
	br.l _Unwind_SjLj_Register

	.section .gcc_except_table,"a",@progbits
cleanup: .string "cleanup"
main_table:
	.byte 255, 0; .uleb128 .Lmain_types-.Lmain_from
.Lmain_from:
	.byte 3, 4
	.byte 5, 3			# catch (int), then (std::exception&)
	.byte 6, 5			# only catch (int)
	.sleb128 2, 0, 1, -3, 1, 0
	.balign 4
	.long _ZTISt9exception, _ZTIi
.Lmain_types:
inner_table:
	.byte 255, 0, 0, 3, 2
	.byte 0, 0
