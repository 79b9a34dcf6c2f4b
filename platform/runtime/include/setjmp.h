/* Non-local jumps. */
#pragma once

#include <bits/common.h>

__BEGIN_DECLS

/* %fp, %lr, %sp, %got, %plt and %s18-33; then, for sigsetjmp, whether the mask is kept, and the mask. */
typedef long jmp_buf[21], sigjmp_buf[38];

__attribute__((__returns_twice__)) int setjmp(jmp_buf), _setjmp(jmp_buf), sigsetjmp(sigjmp_buf, int);
__NORETURN void longjmp(jmp_buf, int), _longjmp(jmp_buf, int), siglongjmp(sigjmp_buf, int);

__END_DECLS
