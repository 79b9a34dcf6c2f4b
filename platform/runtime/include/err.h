/* Messages on the error stream after the program's name, and err's leaving with a status. */
#pragma once

#include <bits/common.h>

__BEGIN_DECLS

void warn(const char*, ...), warnx(const char*, ...);
void vwarn(const char*, __builtin_va_list), vwarnx(const char*, __builtin_va_list);
__attribute__((__noreturn__)) void err(int, const char*, ...);
__attribute__((__noreturn__)) void errx(int, const char*, ...);
__attribute__((__noreturn__)) void verr(int, const char*, __builtin_va_list);
__attribute__((__noreturn__)) void verrx(int, const char*, __builtin_va_list);

__END_DECLS
