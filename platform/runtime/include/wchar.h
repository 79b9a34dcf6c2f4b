/* Wide strings, conversions between them and multibyte text in the C locale, and wide streams. */
#pragma once

#include <bits/common.h>
#include <bits/types/mbstate_t.h>
#include <stdarg.h>
#include <stdint.h>

/* Declares the wide counterparts of the string, number and stream routines, and the conversions to
   and from multibyte text. Restartable conversions carry a partly read character in an mbstate_t,
   so one state must follow one text from start to end. */
__BEGIN_DECLS

typedef __WINT_TYPE__ wint_t;
/* Repeats the typedef of <stdio.h>, which C11 and C++ allow when both name the same type. */
typedef struct __stream FILE;
/* Without this, the struct tm in wcsftime's parameters would be a separate type in C, local to
   that prototype. */
struct tm;

#define WEOF ((wint_t)-1)
#ifndef WCHAR_MIN
/* <stdint.h> may have defined these already, hence the guard. */
#define WCHAR_MIN __WCHAR_MIN__
#define WCHAR_MAX __WCHAR_MAX__
#endif

size_t wcslen(const wchar_t*);
int wcscmp(const wchar_t*, const wchar_t*), wcsncmp(const wchar_t*, const wchar_t*, size_t);
int wcscasecmp(const wchar_t*, const wchar_t*), wcsncasecmp(const wchar_t*, const wchar_t*, size_t);
int wcscoll(const wchar_t*, const wchar_t*);
size_t wcsxfrm(wchar_t*, const wchar_t*, size_t);
wchar_t *wcscpy(wchar_t*, const wchar_t*), *wcsncpy(wchar_t*, const wchar_t*, size_t);
wchar_t *wcscat(wchar_t*, const wchar_t*), *wcsncat(wchar_t*, const wchar_t*, size_t), *wcsdup(const wchar_t*);
wchar_t *wcschr(const wchar_t*, wchar_t), *wcsrchr(const wchar_t*, wchar_t);
wchar_t *wcsstr(const wchar_t*, const wchar_t*), *wcspbrk(const wchar_t*, const wchar_t*);
size_t wcsspn(const wchar_t*, const wchar_t*), wcscspn(const wchar_t*, const wchar_t*);
/* The last argument keeps the position between calls, as in strtok_r. */
wchar_t* wcstok(wchar_t*, const wchar_t*, wchar_t**);
wchar_t* wmemchr(const wchar_t*, wchar_t, size_t);
int wmemcmp(const wchar_t*, const wchar_t*, size_t);
wchar_t *wmemcpy(wchar_t*, const wchar_t*, size_t), *wmemmove(wchar_t*, const wchar_t*, size_t);
wchar_t* wmemset(wchar_t*, wchar_t, size_t);

float wcstof(const wchar_t*, wchar_t**);
double wcstod(const wchar_t*, wchar_t**);
long double wcstold(const wchar_t*, wchar_t**);
long wcstol(const wchar_t*, wchar_t**, int);
long long wcstoll(const wchar_t*, wchar_t**, int);
unsigned long wcstoul(const wchar_t*, wchar_t**, int);
unsigned long long wcstoull(const wchar_t*, wchar_t**, int);

wint_t btowc(int);
int wctob(wint_t), mbsinit(const mbstate_t*);
/* mbrtowc returns (size_t)-1 for an invalid sequence and (size_t)-2 for an incomplete one; both
   are huge unsigned values, so test for them before advancing by the result. */
size_t mbrlen(const char*, size_t, mbstate_t*), mbrtowc(wchar_t*, const char*, size_t, mbstate_t*);
size_t wcrtomb(char*, wchar_t, mbstate_t*);
/* The source pointer is advanced, and becomes null once the terminator has been converted; a null
   destination just measures. */
size_t mbsrtowcs(wchar_t*, const char**, size_t, mbstate_t*), wcsrtombs(char*, const wchar_t**, size_t, mbstate_t*);
size_t mbsnrtowcs(wchar_t*, const char**, size_t, size_t, mbstate_t*);
size_t wcsnrtombs(char*, const wchar_t**, size_t, size_t, mbstate_t*);

int fwide(FILE*, int);
wint_t fgetwc(FILE*), getwc(FILE*), getwchar(void), ungetwc(wint_t, FILE*);
wint_t fputwc(wchar_t, FILE*), putwc(wchar_t, FILE*), putwchar(wchar_t);
wchar_t* fgetws(wchar_t*, int, FILE*);
int fputws(const wchar_t*, FILE*);
int wprintf(const wchar_t*, ...), vwprintf(const wchar_t*, va_list);
int fwprintf(FILE*, const wchar_t*, ...), vfwprintf(FILE*, const wchar_t*, va_list);
/* Unlike snprintf, these return a negative value when the text does not fit, not the length
   needed. */
int swprintf(wchar_t*, size_t, const wchar_t*, ...), vswprintf(wchar_t*, size_t, const wchar_t*, va_list);
int swscanf(const wchar_t*, const wchar_t*, ...), vswscanf(const wchar_t*, const wchar_t*, va_list);
int wscanf(const wchar_t*, ...), vwscanf(const wchar_t*, va_list);
int fwscanf(FILE*, const wchar_t*, ...), vfwscanf(FILE*, const wchar_t*, va_list);

size_t wcsftime(wchar_t*, size_t, const wchar_t*, const struct tm*);

#if defined _XOPEN_SOURCE || defined _GNU_SOURCE
int wcwidth(wchar_t), wcswidth(const wchar_t*, size_t);
#endif

__END_DECLS
