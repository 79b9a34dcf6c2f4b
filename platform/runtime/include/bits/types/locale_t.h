/* A locale object of POSIX's <locale.h>; those of this library are "C" and "C.UTF-8", which differ only in the
   multibyte text of their LC_CTYPE. */
#pragma once

typedef struct __locale_struct* locale_t;
