/* Error numbers. */
#pragma once

#include <bits/common.h>

/* Makes errno an assignable name for an int found through a function call, and numbers the errors
   stored there. */
__BEGIN_DECLS

int* __errno_location(void) __attribute__((__const__));
/* The dereferenced pointer can be read or assigned, and the const attribute lets the compiler
   reuse the address. */
#define errno (*__errno_location())

#define EPERM 1
#define ENOENT 2
#define EINTR 4
#define EIO 5
#define EBADF 9
#define EAGAIN 11
#define ENOMEM 12
#define EACCES 13
#define EFAULT 14
#define EBUSY 16
#define EEXIST 17
#define ENODEV 19
#define ENOTDIR 20
#define EISDIR 21
#define EINVAL 22
#define EMFILE 24
#define ENOTTY 25
#define EFBIG 27
#define ENOSPC 28
#define ESPIPE 29
#define EROFS 30
#define EPIPE 32
#define EDOM 33
#define ERANGE 34
#define ENAMETOOLONG 36
#define ENOSYS 38
#define EOVERFLOW 75
#define EILSEQ 84

__END_DECLS
