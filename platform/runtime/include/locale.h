/* Locales: "C", also named "" and "POSIX", and "C.UTF-8", whose multibyte text is UTF-8. */
#pragma once

#include <bits/common.h>
#include <bits/types/locale_t.h>

/* Selects locales for the whole program with setlocale, or as locale_t objects that uselocale puts
   in force for one thread. localeconv reports how the current locale writes numbers and money. */
__BEGIN_DECLS

#define LC_CTYPE 0
#define LC_NUMERIC 1
#define LC_TIME 2
#define LC_COLLATE 3
#define LC_MONETARY 4
#define LC_MESSAGES 5
#define LC_ALL 6

struct lconv {
  char *decimal_point, *thousands_sep, *grouping, *int_curr_symbol, *currency_symbol;
  char *mon_decimal_point, *mon_thousands_sep, *mon_grouping, *positive_sign, *negative_sign;
  /* In the "C" locale these char members hold CHAR_MAX, meaning unspecified, and not a count to
     use. */
  char int_frac_digits, frac_digits, p_cs_precedes, p_sep_by_space, n_cs_precedes, n_sep_by_space;
  char p_sign_posn, n_sign_posn;
  char int_p_cs_precedes, int_p_sep_by_space, int_n_cs_precedes, int_n_sep_by_space;
  char int_p_sign_posn, int_n_sign_posn;
};

char* setlocale(int, const char*);
struct lconv* localeconv(void);

#define LC_CTYPE_MASK (1 << LC_CTYPE)
#define LC_NUMERIC_MASK (1 << LC_NUMERIC)
#define LC_TIME_MASK (1 << LC_TIME)
#define LC_COLLATE_MASK (1 << LC_COLLATE)
#define LC_MONETARY_MASK (1 << LC_MONETARY)
#define LC_MESSAGES_MASK (1 << LC_MESSAGES)
/* Bits 0 to 5, one for each category; 1 << LC_ALL would be 0x40, outside them. */
#define LC_ALL_MASK 0x3f
#define LC_GLOBAL_LOCALE ((locale_t)-1)

/* When newlocale succeeds, its third argument must no longer be used, only the result. */
locale_t newlocale(int, const char*, locale_t), duplocale(locale_t), uselocale(locale_t);
void freelocale(locale_t);

__END_DECLS
