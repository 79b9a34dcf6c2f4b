/* POSIX's locale objects of the "C" locale, the _l forms that take one, and message catalogues, which there are none
   of: catgets gives the default text. */
#define _GNU_SOURCE
#include <ctype.h>
#include <errno.h>
#include <locale.h>
#include <nl_types.h>
#include <stdio.h>
#include <stdlib.h>

/* Makes locale objects, puts one in use for the thread and hands back to the global locale, then
   parses and classifies text through the _l calls. Comparisons are printed as 0 or 1, so the
   output shows no handle or errno values. The object c serves both the uselocale part and the _l
   calls, and is freed after the last of them. */
int main(void) {
  const char* names[] = {"C", "POSIX", ""};
  for (int i = 0; i < 3; ++i) {
    locale_t made = newlocale(LC_ALL_MASK, names[i], (locale_t)0);
    printf("\"%s\": %d\n", names[i], made != (locale_t)0);
    if (made) freelocale(made);
  }
  errno = 0;
  locale_t unknown = newlocale(LC_ALL_MASK, "xx_NOWHERE", (locale_t)0);
  printf("unknown: %d %d\n", unknown == (locale_t)0, errno == ENOENT);
  /* The failed lookup above may have left ENOENT behind, and a call that succeeds need not clear
     errno. */
  errno = 0;
  printf("bad mask: %d %d\n", newlocale(1 << 20, "C", (locale_t)0) == (locale_t)0, errno == EINVAL);

  locale_t c = newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, "C", (locale_t)0);
  printf("global at first: %d\n", uselocale((locale_t)0) == LC_GLOBAL_LOCALE);
  locale_t before = uselocale(c);
  printf("in use: %d %d\n", before == LC_GLOBAL_LOCALE, uselocale((locale_t)0) == c);
  /* Takes c out of use, which must happen before freelocale(c) below. */
  uselocale(LC_GLOBAL_LOCALE);
  printf("global again: %d\n", uselocale((locale_t)0) == LC_GLOBAL_LOCALE);

  char* end;
  double d = strtod_l("2.5e3xyz", &end, c);
  /* Base 0 lets the 0x prefix select hexadecimal, giving -31, and end moves from "xyz" to "!". */
  long long ll = strtoll_l("-0x1F!", &end, 0, c);
  printf("%g %lld %s %g %llu\n", d, ll, end, (double)strtof_l("0.125", NULL, c), strtoull_l("777", NULL, 8, c));
  printf("%d%d%d%d%d %c%c\n", isdigit_l('7', c) != 0, isalpha_l('7', c) != 0, isxdigit_l('f', c) != 0,
         isspace_l('\n', c) != 0, isupper_l('a', c) != 0, toupper_l('q', c), tolower_l('Q', c));
  freelocale(c);

  errno = 0;
  nl_catd catalogue = catopen("no-such-catalogue", NL_CAT_LOCALE);
  printf("catalogue: %d %d\n", catalogue == (nl_catd)-1, errno == ENOENT);
  printf("%s\n", catgets(catalogue, 1, 2, "the default message"));
  printf("%s %s\n", setlocale(LC_ALL, NULL), setlocale(LC_NUMERIC, "POSIX"));
  return 0;
}
