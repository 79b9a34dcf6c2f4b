/* Wide character classes of the C locale. */
#pragma once

#include <bits/common.h>
#include <wchar.h>

/* Declares wide character tests and case mappings. wctype and wctrans look up a class or mapping
   by name, giving 0 if unknown, for iswctype and towctrans to apply. */
__BEGIN_DECLS

int iswalnum(wint_t), iswalpha(wint_t), iswblank(wint_t), iswcntrl(wint_t), iswdigit(wint_t), iswgraph(wint_t);
int iswlower(wint_t), iswprint(wint_t), iswpunct(wint_t), iswspace(wint_t), iswupper(wint_t), iswxdigit(wint_t);
wint_t towlower(wint_t), towupper(wint_t);

typedef unsigned long wctype_t, wctrans_t;
wctype_t wctype(const char*);
int iswctype(wint_t, wctype_t);
wctrans_t wctrans(const char*);
wint_t towctrans(wint_t, wctrans_t);

__END_DECLS
