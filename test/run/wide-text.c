// Wide strings and conversions in the C locale, and a wide stream written and read back, as the host does them.
#include <errno.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <uchar.h>
#include <wchar.h>
#include <wctype.h>

// Tries the wide-character part of the C library in three steps: single characters and strings
// converted to and from bytes, operations on wide strings, then formatted and plain input and
// output on a wide stream. The program never calls setlocale, so everything happens in the "C"
// locale. The stream tests write a scratch file called "wide", read it back and remove it. Results
// are printed as counts, signs or text.
static void conversions(void) {
  mbstate_t state;
  memset(&state, 0, sizeof state);
  wchar_t wide = 0;
  printf("mbsinit %d\n", mbsinit(&state) != 0);
  printf("mbrtowc %zd %lc\n", (ssize_t)mbrtowc(&wide, "xyz", 3, &state), (wint_t)wide);
  errno = 0;
  // Failure is (size_t)-1, which the cast prints as -1. errno is cleared first because success
  // does not reset it.
  printf("mbrtowc of a high byte %zd %d\n", (ssize_t)mbrtowc(&wide, "\xe4", 1, &state), errno == EILSEQ);
  // After a failed conversion the state is unspecified, so it is zeroed before it is used again.
  memset(&state, 0, sizeof state);
  printf("mbrlen %zd %zd\n", (ssize_t)mbrlen("", 1, &state), (ssize_t)mbrlen("ab", 2, NULL));
  char bytes[8];
  printf("wcrtomb %zd %c\n", (ssize_t)wcrtomb(bytes, L'Q', &state), bytes[0]);
  errno = 0;
  printf("wcrtomb of a wide character %zd %d\n", (ssize_t)wcrtomb(bytes, 0x20ac, &state), errno == EILSEQ);
  printf("btowc %d %d wctob %d %d\n", (int)btowc('a'), btowc(EOF) == WEOF, wctob(L'z'), wctob(0x3b1));
  printf("mbtowc %d %d, wctomb %d\n", mbtowc(&wide, "k", 1), mbtowc(&wide, "\xfe", 1), wctomb(bytes, 0x100));

  const char* source = "several bytes";
  wchar_t converted[32];
  memset(&state, 0, sizeof state);
  // The whole string fits, so the pointer is set to null and the count is 13, without the
  // terminator.
  size_t count = mbsrtowcs(converted, &source, 32, &state);
  printf("mbsrtowcs %zu %ls, the source is used up %d\n", count, converted, source == NULL);
  source = "partly";
  // The limit stops the conversion after "par": source is left at "tly" and no terminator is
  // written, so only the rest is printed.
  count = mbsrtowcs(converted, &source, 3, &state);
  printf("mbsrtowcs of 3 %zu, the rest %s\n", count, source);
  const wchar_t* wide_source = L"back to bytes";
  char narrow[32];
  count = wcsrtombs(narrow, &wide_source, sizeof narrow, &state);
  printf("wcsrtombs %zu %s\n", count, narrow);
  // With no destination the limit is ignored and only the length is counted: 7 and 11.
  printf("sizes only %zu %zu\n", mbstowcs(NULL, "counted", 0), wcstombs(NULL, L"counted too", 0));

  char16_t half;
  char32_t full;
  printf("mbrtoc16 %zd %u, mbrtoc32 %zd %u\n", (ssize_t)mbrtoc16(&half, "A", 1, &state), (unsigned)half,
         (ssize_t)mbrtoc32(&full, "B", 1, &state), (unsigned)full);
  printf("c16rtomb %zd, c32rtomb %zd\n", (ssize_t)c16rtomb(bytes, u'C', &state),
         (ssize_t)c32rtomb(bytes, U'D', &state));
}

static void strings(void) {
  wchar_t text[64];
  wcscpy(text, L"the quick brown fox");
  printf("wcsrchr %ls\n", wcsrchr(text, L'o'));
  printf("wcsstr %ls, %d\n", wcsstr(text, L"brown"), wcsstr(text, L"slow") == NULL);
  // "the " is made up of the letters in the set, so the span is 4, which is also where the first q
  // stands.
  printf("wcspbrk %ls wcsspn %zu wcscspn %zu\n", wcspbrk(text, L"qb"), wcsspn(text, L"het "), wcscspn(text, L"q"));
  printf("wcscoll %d\n", wcscoll(L"apple", L"banana") < 0);
  const wchar_t* cases[][2] = {{L"Fox", L"fOX"}, {L"fox", L"foxes"}, {L"FOXES", L"fox"}, {L"apple", L"Banana"}, {L"", L""}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    int whole = wcscasecmp(cases[i][0], cases[i][1]), first3 = wcsncasecmp(cases[i][0], cases[i][1], 3);
    // Only the sign of a comparison is defined, so it is reduced to -1, 0 or 1. "fox" against
    // "foxes" gives -1 whole and 0 over three characters.
    printf("wcscasecmp %d wcsncasecmp of 3 %d\n", (whole > 0) - (whole < 0), (first3 > 0) - (first3 < 0));
  }
  printf("wcsncasecmp of 0 %d\n", wcsncasecmp(L"a", L"b", 0));
  wchar_t copy[64];
  // A short source is padded with nulls up to the count of 6, so element 5 is zero.
  wcsncpy(copy, L"abc", 6);
  printf("wcsncpy %ls %d\n", copy, copy[5] == 0);
  // At most three characters are appended and then a terminator: "abcdef".
  wcsncat(copy, L"defghij", 3);
  printf("wcsncat %ls\n", copy);
  wchar_t* duplicate = wcsdup(text);
  printf("wcsdup %ls\n", duplicate);
  free(duplicate);
  wchar_t* rest;
  // wcstok writes terminators into text, so this comes after the other uses of it; rest keeps the
  // place between calls.
  for (wchar_t* word = wcstok(text, L" ", &rest); word; word = wcstok(NULL, L" ", &rest)) printf("[%ls]", word);
  putchar('\n');
  wchar_t transformed[32];
  printf("wcsxfrm %zu\n", wcsxfrm(transformed, L"order", 32));

  wchar_t* end;
  printf("wcstol %ld %ls\n", wcstol(L"  -1234xyz", &end, 10), end);
  printf("wcstoul %lu\n", wcstoul(L"ff", NULL, 16));
  // Base 0 takes the base from the prefix, so "0x10" is 16.
  printf("wcstoll %lld wcstoull %llu\n", wcstoll(L"-9000000000", NULL, 0), wcstoull(L"0x10", NULL, 0));
  printf("wcstod %.17g %ls\n", wcstod(L"3.25e2 rest", &end), end);
  printf("wcstof %.9g wcstold %.15Lg\n", wcstof(L"0.1", NULL), wcstold(L"0.1", NULL));
  // In base 8 the digits 77 are 63.
  printf("wcstoimax %jd wcstoumax %ju\n", wcstoimax(L"-77", NULL, 10), wcstoumax(L"77", NULL, 8));

  wctype_t digit = wctype("digit");
  printf("iswctype %d %d, unknown %d\n", iswctype(L'7', digit) != 0, iswctype(L'x', digit) != 0,
         (int)wctype("nothing"));
  printf("towctrans %lc %lc\n", (wint_t)towctrans(L'a', wctrans("toupper")),
         (wint_t)towctrans(L'B', wctrans("tolower")));
}

static void streams(void) {
  FILE* file = fopen("wide", "w+");
  // A mode of 0 only asks; the first wide operation is what sets the orientation.
  printf("orientation before %d\n", fwide(file, 0));
  // In a wide format %s still takes a narrow string and %ls a wide one. The result counts
  // characters, 23 here.
  printf("fwprintf %d\n", fwprintf(file, L"%d %ls %s %5.2f|%c\n", 42, L"wide", "narrow", 3.14159, 'c'));
  printf("fputws %d fputwc %d\n", fputws(L"second line\n", file) >= 0, (int)fputwc(L'!', file));
  printf("orientation after %d\n", fwide(file, 0) > 0);
  printf("a narrow write now %d\n", fputs("ignored", file));
  // A stream open for both needs a repositioning between writing and reading; its orientation
  // stays.
  rewind(file);
  wchar_t line[64];
  while (fgetws(line, 64, file)) printf("read: %ls", line);
  putchar('\n');
  rewind(file);
  wint_t first = fgetwc(file);
  printf("fgetwc %lc ungetwc %lc again %lc\n", (wint_t)first, (wint_t)ungetwc(L'Z', file), (wint_t)getwc(file));
  fclose(file);

  file = fopen("wide", "w+");
  fputws(L"  42 word 2.5|tail\n7 x", file);
  rewind(file);
  int number = 0;
  double real = 0;
  char word[16] = {0};
  // The width of 15 leaves room for the terminator in word.
  int count = fwscanf(file, L"%d %15s", &number, word);
  printf("fwscanf %d %d %s", count, number, word);
  count = fwscanf(file, L"%lf", &real);
  // fgetwc takes the bar that stopped the number, so the next format can begin at "tail".
  printf(", then %d %g, and the next is %lc\n", count, real, (wint_t)fgetwc(file));
  count = fwscanf(file, L"tail %d", &number);
  printf("fwscanf across a line %d %d", count, number);
  // The conversion skips the space and fails on the x, which stays unread for the %c that follows.
  count = fwscanf(file, L"%d", &number);
  printf(", of a letter %d", count);
  count = fwscanf(file, L" %c", word);
  printf(", of the letter %d %c, at the end %d\n", count, word[0], fwscanf(file, L"%d", &number));
  fclose(file);
  remove("wide");
  // The end of file expected here depends on the program being run with empty standard input.
  printf("wscanf of no input %d\n", wscanf(L"%d", &number));

  wchar_t buffer[32];
  printf("swprintf %d %ls\n", swprintf(buffer, 32, L"%05d-%x-%ls", 7, 255, L"end"), buffer);
  // Unlike snprintf, swprintf returns a negative value when the text does not fit, not the length
  // it would need.
  printf("swprintf that does not fit %d\n", swprintf(buffer, 4, L"%s", "too long"));
  printf("swscanf %d", swscanf(L"  12 words 3.5 rest", L"%d %15s %lf", &number, word, &real));
  printf(" %d %s %g, at the end %d\n", number, word, real, swscanf(L"   ", L"%d", &number));
  wchar_t wide_word[16], letters[4] = {L'?', L'?', L'?', L'?'}, digits[8];
  // %3lc stores exactly three characters and no terminator, so the fourth letter must still be a
  // question mark. The set takes "123" and stops at the x.
  count = swscanf(L" wide  abc123x", L"%15ls %3lc%7l[0-9]", wide_word, letters, digits);
  printf("swscanf of wide texts %d %ls %lc%lc%lc %ls, past them %lc\n", count, wide_word, (wint_t)letters[0],
         (wint_t)letters[1], (wint_t)letters[2], digits, (wint_t)letters[3]);
  count = sscanf("narrow xy", "%15ls %2lc", wide_word, letters);
  printf("sscanf into wide texts %d %ls %lc%lc\n", count, wide_word, (wint_t)letters[0], (wint_t)letters[1]);
  // The suppressed word is not counted, so the result is 1, and the width cuts "kept" to "kep".
  count = swscanf(L"skipped kept", L"%*ls %3ls", wide_word);
  printf("suppressed, then cut short %d %ls\n", count, wide_word);
  // Months count from 0 and years from 1900: 31 December 1999, with its weekday given as Friday.
  struct tm moment = {.tm_year = 99, .tm_mon = 11, .tm_mday = 31, .tm_hour = 23, .tm_min = 59, .tm_wday = 5};
  printf("wcsftime %zu %ls\n", wcsftime(buffer, 32, L"%Y-%m-%d %H:%M %a", &moment), buffer);
}

int main(void) {
  conversions();
  strings();
  streams();
  return 0;
}
