// The C library's answers at the edges of its number conversions, floating functions, time text and wide
// characters, as the host gives them.
// QX-FLAGS: -fno-fast-math
#include <errno.h>
#include <float.h>
#include <limits.h>
#include <locale.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wchar.h>
#include <wctype.h>

// Feeds tables of edge cases to the C library and prints each answer as text, with floating values
// mostly in hexadecimal so that no bit is hidden by rounding. The parts called by main share no
// tables; what they have in common is errno, which is cleared before a call whose error is shown,
// and the locale, which stays the C locale of program start. Results that the standard leaves
// open, such as the exponent of an infinity, are replaced by a fixed value before they are
// printed.
static const char* const integer_texts[] = {
    "18446744073709551615", "18446744073709551616", "-1", "-18446744073709551615", "-18446744073709551616",
    "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
    "0x", "0x1g", "  +0XfFfFfFfFfFfFfFfF", "0xffffffffffffffff0", "077777", "08", "z", "-", "+ 1", "",
};

// Each text goes through each base, unsigned and then signed, and once more through the long
// versions with base 0. A minus sign is legal for the unsigned calls and negates the result: "-1"
// gives 18446744073709551615 without a range error, while "-18446744073709551616" is out of range.
static void integers_from_text(void) {
  static const int bases[] = {0, 2, 8, 10, 16, 36};
  for (size_t t = 0; t < sizeof integer_texts / sizeof *integer_texts; ++t) {
    const char* text = integer_texts[t];
    for (size_t b = 0; b < sizeof bases / sizeof *bases; ++b) {
      char* end;
      errno = 0;
      const unsigned long long u = strtoull(text, &end, bases[b]);
      // The error and the end are saved here because the signed call below overwrites both.
      const int u_error = errno;
      const long u_used = end - text;
      errno = 0;
      const long long s = strtoll(text, &end, bases[b]);
      printf("'%s' base %d: strtoull %llu %d %ld, strtoll %lld %d %ld\n", text, bases[b], u, u_error == ERANGE,
             u_used, s, errno == ERANGE, (long)(end - text));
    }
    char* end;
    errno = 0;
    // Base 0 takes the base from the prefix: "077777" is octal 32767, "08" stops after its 0, and
    // "0x1g" gives 1 from three characters.
    const unsigned long ul = strtoul(text, &end, 0);
    const int ul_error = errno;
    errno = 0;
    const long l = strtol(text, &end, 0);
    printf("  strtoul %lu %d, strtol %ld %d %ld\n", ul, ul_error == ERANGE, l, errno == ERANGE, (long)(end - text));
  }
  errno = 0;
  // A base must be 0 or from 2 to 36.
  const long base_one = strtol("11", NULL, 1);
  printf("strtol of base 1 %ld %d\n", base_one, errno == EINVAL);
  // The first is exactly the least long long and so no overflow; the second wraps to the greatest
  // unsigned value.
  printf("strtoimax, strtoumax, atoll %lld %llu %lld\n", (long long)strtoll("-0x8000000000000000", 0, 16),
         (unsigned long long)strtoull("-0x1", 0, 16), atoll("-9223372036854775808"));
}

static void formatted_numbers(void) {
  // Halves that round to even, and values that sit just off them.
  static const double values[] = {0.5,  1.5,  2.5,    0.125, 0.375,  1e-5,   2.5e-5,   9.5,     99.5,
                                  1.25, 1.35, 0.0625, 1e22,  5e-324, 1e308,  -0.0,     0x1.8p0, 0x1.08p0,
                                  1.0 / 3, 0x1.fffffffffffffp0, 0x1.00000000000008p0, 0x1.00000000000018p0};
  for (size_t i = 0; i < sizeof values / sizeof *values; ++i) {
    const double x = values[i];
    // Exact ties go to the even digit: with %.0f, 0.5 gives 0 while 1.5 and 2.5 both give 2. 1.35
    // has no exact double and lies just above the tie, so %.1f gives 1.4. The # forms keep the
    // point though no digit follows it.
    printf("%.0e %.1e %.2e %e %.0f %.1f %g %.3g %a %.0a %.1a %.3a %.13a %A %#.0e %#.0a\n", x, x, x, x, x, x, x, x, x,
           x, x, x, x, x, x, x);
  }
  // DBL_MIN / 2 and DBL_TRUE_MIN are subnormal as doubles, but FLT_MIN is an ordinary double once
  // widened.
  printf("%a %a %a %.2a %a\n", DBL_MIN, DBL_MIN / 2, DBL_MAX, DBL_TRUE_MIN, (double)FLT_MIN);
  printf("%e %a %.1e %a\n", INFINITY, -INFINITY, NAN, -NAN);
  // Zero padding goes after the sign and after the 0x, so 1.0 in twelve places is 0x0000001p+0.
  printf("[%12.3e] [%-12.2a] [%+.1e] [% .1a] [%012.3e] [%012a]\n", 1234.5, 0.75, 2.25, 3.0, -8.5, 1.0);
}

// Compares fmod, whose quotient is cut toward zero, with remainder and remquo, whose quotient is
// rounded to nearest and to even on a tie. For 7 and 2 the quotient 3.5 gives fmod 1 but remainder
// -1, as it rounds to 4; for 5 and 2 it rounds to 2 and both give 1.
static void remainders(void) {
  static const double pairs[][2] = {
      {5.5, 2},     {-5.5, 2},  {7, 2},      {5, 2},        {-7, 2},   {6, -4},      {1e300, 3},
      {3, 1e300},   {0.0, 1},   {-0.0, 1},   {INFINITY, 1}, {1, 0},    {1, INFINITY}, {NAN, 1},
      {5e-324, 3e-324}, {1e-310, 3e-320}, {-1, 1}, {2.5, 0.5}, {0x1p1023, 0x1p-1074}, {7.5, -2.5},
  };
  for (size_t i = 0; i < sizeof pairs / sizeof *pairs; ++i) {
    const double x = pairs[i][0], y = pairs[i][1];
    int quotient = 12345;
    const double r = remquo(x, y, &quotient);
    int quotient_f = 12345;
    const float rf = remquof((float)x, (float)y, &quotient_f);
    // remquo promises only the sign and the low three bits of the quotient, hence the % 8, and
    // nothing about it when the result is a NaN, hence the 0. As floats, 1e300 becomes infinite
    // and the smallest doubles become 0.
    printf("%a %a: fmod %a remainder %a remquo %a %d, float %a %a %d, drem %a\n", x, y, fmod(x, y),
           remainder(x, y), r, isnan(r) ? 0 : quotient % 8, (double)fmodf((float)x, (float)y), (double)rf,
           isnan(rf) ? 0 : quotient_f % 8, remainder(-x, y));
  }
}

static void exponents(void) {
  static const double values[] = {DBL_MIN, DBL_MIN / 2, DBL_TRUE_MIN, 0x1.fffffffffffffp-1023, 3 * DBL_TRUE_MIN,
                                  -0x1.8p-1070, DBL_MAX, 0.0, -0.0, INFINITY, 1.0, 0.75};
  for (size_t i = 0; i < sizeof values / sizeof *values; ++i) {
    const double x = values[i];
    int exponent = 12345;
    const double fraction = frexp(x, &exponent);
    // ilogb is skipped for zero, infinity and NaN, where its answer is a special number that the
    // implementation chooses.
    printf("%a: frexp %a %d, ldexp %a %a %a, scalbn %a %a, ilogb %d logb %a\n", x, fraction,
           isfinite(x) ? exponent : 0, ldexp(x, -1), ldexp(x, 1074), ldexp(x, -1075), scalbn(x, 52),
           scalbln(x, -53), x == 0 || !isfinite(x) ? 0 : ilogb(x), logb(x));
    int exponent_f = 12345;
    const float xf = (float)x;
    const float fraction_f = frexpf(xf, &exponent_f);
    // The last value does not depend on x: FLT_MIN scaled down by 23 is 2 to the -149, the
    // smallest float above zero.
    printf("  float %a: frexpf %a %d, ldexpf %a %a\n", (double)xf, (double)fraction_f, isfinite(xf) ? exponent_f : 0,
           (double)ldexpf(xf, -1), (double)ldexpf(FLT_MIN, -23));
  }
  // In units of the smallest double, the first value is 3, and its half, 1.5, rounds to the even
  // 2. The other two are 2.5 and 3.5 units, which the compiler already rounds to 2 and 4, so their
  // halves are exact.
  printf("ldexp rounding %a %a %a\n", ldexp(0x1.8p-1073, -1), ldexp(0x1.4p-1073, -1), ldexp(0x1.cp-1073, -1));
  printf("scalbn overflow %a %a\n", scalbn(1.0, 1024), scalbn(-DBL_MAX, 1));
}

static void neighbours(void) {
  static const double pairs[][2] = {
      {0.0, 1},   {-0.0, 1},     {0.0, -1},      {DBL_TRUE_MIN, 0}, {-DBL_TRUE_MIN, 0}, {DBL_MIN, 0},
      {DBL_MAX, INFINITY}, {INFINITY, 0}, {1, 2}, {1, 0},      {1, 1},      {NAN, 1},     {0.0, -0.0},
  };
  for (size_t i = 0; i < sizeof pairs / sizeof *pairs; ++i) {
    const double x = pairs[i][0], y = pairs[i][1];
    errno = 0;
    const double next = nextafter(x, y);
    printf("nextafter %a %a: %a %d, nextafterf %a, nexttoward %a\n", x, y, next, errno == ERANGE,
           (double)nextafterf((float)x, (float)y), nexttoward(x, (long double)y));
  }
}

static void time_text(void) {
  static const char* const formats[] = {
      "%a %A %b %B %c", "%C %d %D %e %F %g %G %h %H %I %j", "%m %M %n %p %r %R %S %t %T %u %U %V %w %W",
      "%x %X %y %Y %%", "%Ec %EC %Ex %EX %Ey %EY %Od %Oe %OH %OI %Om %OM %OS %Ou %OU %OV %Ow %OW %Oy",
  };
  // A leap day, the first days of years whose weeks begin in the previous year, and a time after noon.
  static const struct tm times[] = {
      {.tm_sec = 59, .tm_min = 59, .tm_hour = 23, .tm_mday = 29, .tm_mon = 1, .tm_year = 124, .tm_wday = 4,
       .tm_yday = 59},
      {.tm_sec = 0, .tm_min = 0, .tm_hour = 0, .tm_mday = 1, .tm_mon = 0, .tm_year = 121, .tm_wday = 5, .tm_yday = 0},
      {.tm_sec = 7, .tm_min = 5, .tm_hour = 12, .tm_mday = 31, .tm_mon = 11, .tm_year = 126, .tm_wday = 4,
       .tm_yday = 364},
      {.tm_sec = 60, .tm_min = 1, .tm_hour = 13, .tm_mday = 3, .tm_mon = 0, .tm_year = -1900, .tm_wday = 1,
       .tm_yday = 2},
  };
  for (size_t t = 0; t < sizeof times / sizeof *times; ++t)
    for (size_t f = 0; f < sizeof formats / sizeof *formats; ++f) {
      char text[200];
      // strftime takes the fields as they are and does not work out the weekday or the day of the
      // year, so each record above must state them correctly. For 1 January 2021, a Friday, %G and
      // %V give week 53 of 2020, while %U gives 00.
      const size_t length = strftime(text, sizeof text, formats[f], &times[t]);
      printf("strftime %zu [%s]\n", length, text);
    }
  char small[6];
  // The date needs ten characters and a terminator, so six bytes are too few; the answer is then 0
  // and the buffer's content is unspecified, which is why only the count is printed.
  printf("strftime that does not fit %zu\n", strftime(small, sizeof small, "%Y-%m-%d", &times[0]));
  printf("strftime of nothing %zu\n", strftime(small, sizeof small, "", &times[0]));
  wchar_t wide[64];
  printf("wcsftime %zu %ls\n", wcsftime(wide, 64, L"%A %j %U %%", &times[2]), wide);
}

static void wide_characters(void) {
  static const wint_t characters[] = {L'a', L'Z', L'5', L' ', L'\t', L'_', 0x7f, 0xe9, 0x3b1, 0x2028, WEOF};
  for (size_t i = 0; i < sizeof characters / sizeof *characters; ++i) {
    const wint_t c = characters[i];
    // The class functions may return any nonzero number for yes, so each is reduced to 0 or 1.
    // WEOF is a legal argument that belongs to no class.
    printf("%#x: alpha %d digit %d xdigit %d space %d blank %d punct %d cntrl %d print %d graph %d upper %#x lower "
           "%#x, alpha by name %d\n",
           (unsigned)c, iswalpha(c) != 0, iswdigit(c) != 0, iswxdigit(c) != 0, iswspace(c) != 0, iswblank(c) != 0,
           iswpunct(c) != 0, iswcntrl(c) != 0, iswprint(c) != 0, iswgraph(c) != 0, (unsigned)towupper(c),
           (unsigned)towlower(c), iswctype(c, wctype("alpha")) != 0);
  }
  printf("wctype of nothing %d, towctrans %#x\n", wctype("nothing") == 0, (unsigned)towctrans(L'q', wctrans("toupper")));
  static const wchar_t* const texts[] = {L"18446744073709551615", L"18446744073709551616", L"-0x8000000000000000",
                                         L"  0777", L"zz", L"1e400", L"0x1.8p-1074", L"-nan(12)", L"infinity"};
  for (size_t i = 0; i < sizeof texts / sizeof *texts; ++i) {
    wchar_t* end;
    errno = 0;
    const unsigned long long u = wcstoull(texts[i], &end, 0);
    const int u_error = errno;
    errno = 0;
    // In base 36 letters are digits, so "zz" is 35 * 36 + 35 = 1295, and "0x1.8p-1074" is read as
    // the digits 0, x and 1 up to the point: 1189.
    const long long s = wcstoll(texts[i], &end, 36);
    const int s_error = errno;
    errno = 0;
    const double d = wcstod(texts[i], &end);
    // The position shown is where wcstod stopped, as the three calls share one end pointer. A NaN
    // is printed as 0.0.
    printf("%ls: wcstoull %llu %d, wcstoll base 36 %lld %d, wcstod %a %d %ld\n", texts[i], u, u_error == ERANGE, s,
           s_error == ERANGE, isnan(d) ? 0.0 : d, errno == ERANGE, (long)(end - texts[i]));
  }
  // Only the sign of a comparison is specified, so wcscmp is shown as a test; the two strings of
  // wcsncmp first differ beyond its limit of 2.
  printf("wcslen %zu %zu, wcscmp %d, wcsncmp %d\n", wcslen(L""), wcslen(L"abc"),
         wcscmp(L"a", L"b") < 0, wcsncmp(L"abc", L"abd", 2));
  printf("wmemchr %d, wcsspn %zu, wcspbrk %ls, wcsrchr %ls\n", wmemchr(L"abc", L'c', 3) != NULL,
         wcsspn(L"aab", L"a"), wcspbrk(L"hello", L"lo"), wcsrchr(L"a.b.c", L'.'));
}

static void locale_queries(void) {
  printf("setlocale %s %s %s\n", setlocale(LC_ALL, NULL), setlocale(LC_NUMERIC, "C"), setlocale(LC_CTYPE, "POSIX"));
  // A failed setlocale returns null and leaves the locale as it was, so the conventions below are
  // still those of the C locale.
  printf("unknown locale %d\n", setlocale(LC_ALL, "xx_XX.nothing") == NULL);
  const struct lconv* conventions = localeconv();
  printf("lconv [%s] [%s] [%s] [%s] [%s] [%s] [%s] [%s] [%s] [%s]\n", conventions->decimal_point,
         conventions->thousands_sep, conventions->grouping, conventions->int_curr_symbol, conventions->currency_symbol,
         conventions->mon_decimal_point, conventions->mon_thousands_sep, conventions->mon_grouping,
         conventions->positive_sign, conventions->negative_sign);
  // In the C locale these fields hold CHAR_MAX, which means that no value is given.
  printf("lconv %d %d %d %d %d %d %d %d\n", conventions->int_frac_digits, conventions->frac_digits,
         conventions->p_cs_precedes, conventions->p_sep_by_space, conventions->n_cs_precedes,
         conventions->n_sep_by_space, conventions->p_sign_posn, conventions->n_sign_posn);
  printf("MB_CUR_MAX %zu\n", (size_t)MB_CUR_MAX);
}

int main(void) {
  integers_from_text();
  formatted_numbers();
  remainders();
  exponents();
  neighbours();
  time_text();
  wide_characters();
  locale_queries();
  return 0;
}
