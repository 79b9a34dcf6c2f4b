/* What every header of the library needs. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
#define __BEGIN_DECLS extern "C" {
#define __END_DECLS }
#else
#define __BEGIN_DECLS
#define __END_DECLS
#endif

/* Set where the host's library gives its names beyond POSIX's: by default, and under _DEFAULT_SOURCE or _GNU_SOURCE,
   but not in strict C or under _POSIX_C_SOURCE or _XOPEN_SOURCE alone. */
#if defined _GNU_SOURCE || defined _DEFAULT_SOURCE || \
    !(defined __STRICT_ANSI__ || defined _POSIX_C_SOURCE || defined _XOPEN_SOURCE)
#define __QX_DEFAULT_NAMES 1
#endif

/* Set where it gives POSIX's names: all but strict C without a feature macro. */
#if defined __QX_DEFAULT_NAMES || defined _POSIX_C_SOURCE || defined _XOPEN_SOURCE
#define __QX_POSIX_NAMES 1
#endif

#define __NORETURN __attribute__((__noreturn__))
