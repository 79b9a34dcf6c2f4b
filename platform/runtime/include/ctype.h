/* Character classes of the C locale. */
#pragma once

#include <bits/common.h>

__BEGIN_DECLS

int isalnum(int), isalpha(int), isascii(int), isblank(int), iscntrl(int), isdigit(int), isgraph(int);
int islower(int), isprint(int), ispunct(int), isspace(int), isupper(int), isxdigit(int);
int toascii(int), tolower(int), toupper(int);

__END_DECLS
