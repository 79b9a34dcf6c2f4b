/* Character classes of the C locale. */
#pragma once

#include <bits/common.h>
#include <bits/types/locale_t.h>

/* Declares character tests and case conversions on int, whose argument must be EOF or an unsigned
   char's value, so a negative char needs a cast first. */
__BEGIN_DECLS

int isalnum(int), isalpha(int), isascii(int), isblank(int), iscntrl(int), isdigit(int), isgraph(int);
int islower(int), isprint(int), ispunct(int), isspace(int), isupper(int), isxdigit(int);
int toascii(int), tolower(int), toupper(int);

/* The same with an explicit locale; isascii and toascii have no such form. */
int isalnum_l(int, locale_t), isalpha_l(int, locale_t), isblank_l(int, locale_t), iscntrl_l(int, locale_t);
int isdigit_l(int, locale_t), isgraph_l(int, locale_t), islower_l(int, locale_t), isprint_l(int, locale_t);
int ispunct_l(int, locale_t), isspace_l(int, locale_t), isupper_l(int, locale_t), isxdigit_l(int, locale_t);
int tolower_l(int, locale_t), toupper_l(int, locale_t);

__END_DECLS
