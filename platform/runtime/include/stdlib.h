/* Numbers from text, the heap, the end of the program, sorting. */
#pragma once

#include <alloca.h>
#include <bits/common.h>
#include <bits/timeval.h>
#include <bits/types/locale_t.h>

/* Declares number parsing, pseudo-random generators, the heap, process exit, the environment,
   temporary files, searching and sorting. The generators that take an unsigned short[3] keep their
   state in the caller's array, while the others share hidden state set by their seeding calls. */
__BEGIN_DECLS

typedef struct { int quot, rem; } div_t;
typedef struct { long quot, rem; } ldiv_t;
typedef struct { long long quot, rem; } lldiv_t;

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
#define RAND_MAX 2147483647
/* This is a call, not a constant, because the value follows the locale; it cannot size a static
   array. */
#define MB_CUR_MAX (__ctype_get_mb_cur_max()) /* 1 in "C", 6 in "C.UTF-8" */
size_t __ctype_get_mb_cur_max(void);

int atoi(const char*);
/* strtol returns 0 both for "0" and for text without a number; the end pointer tells them apart. */
long atol(const char*), strtol(const char*, char**, int);
long long atoll(const char*), strtoll(const char*, char**, int);
unsigned long strtoul(const char*, char**, int);
unsigned long long strtoull(const char*, char**, int);
float strtof(const char*, char**);
double atof(const char*), strtod(const char*, char**);
long double strtold(const char*, char**);
long long strtoll_l(const char*, char**, int, locale_t);
unsigned long long strtoull_l(const char*, char**, int, locale_t);
float strtof_l(const char*, char**, locale_t);
double strtod_l(const char*, char**, locale_t);
long double strtold_l(const char*, char**, locale_t);

int rand(void);
long random(void), lrand48(void), mrand48(void);
long nrand48(unsigned short[3]), jrand48(unsigned short[3]);
double drand48(void), erand48(unsigned short[3]);
void srand(unsigned), srandom(unsigned), srand48(long), lcong48(unsigned short[7]);
unsigned short* seed48(unsigned short[3]);
char *initstate(unsigned, char*, size_t), *setstate(char*);

void *malloc(size_t), *calloc(size_t, size_t), *realloc(void*, size_t), *aligned_alloc(size_t, size_t);
/* Returns the error number itself, unlike the other allocators, which return null. */
int posix_memalign(void**, size_t, size_t);
void free(void*);
#ifdef __QX_DEFAULT_NAMES
void* reallocarray(void*, size_t, size_t);
#endif

__NORETURN void abort(void), exit(int), _Exit(int), quick_exit(int);
/* Handlers run in reverse order of registration. exit runs the first list and quick_exit the
   second; _Exit runs neither. */
int atexit(void (*)(void)), at_quick_exit(void (*)(void));
char* getenv(const char*);
int setenv(const char*, const char*, int), unsetenv(const char*);
/* The command runs in the host's shell, which runs a QX program that it names only where qx-binfmt has registered
   the simulator. */
int system(const char*);

/* The trailing XXXXXX is overwritten with the chosen name, so the template must be a writable
   array, not a literal. */
int mkstemp(char*);
char *mkdtemp(char*), *realpath(const char*, char*);
#ifdef __QX_DEFAULT_NAMES
/* The number is the length of the suffix after the six X's: 2 for "aXXXXXX.c". */
int mkstemps(char*, int);
#endif
#ifdef _GNU_SOURCE
int mkostemp(char*, int);
#endif

void* bsearch(const void*, const void*, size_t, size_t, int (*)(const void*, const void*));
void qsort(void*, size_t, size_t, int (*)(const void*, const void*));
#ifdef _GNU_SOURCE
/* The last argument is handed to the comparison as its third, which avoids a global for context. */
void qsort_r(void*, size_t, size_t, int (*)(const void*, const void*, void*), void*);
#endif

int abs(int);
long labs(long);
long long llabs(long long);
div_t div(int, int);
ldiv_t ldiv(long, long);
lldiv_t lldiv(long long, long long);

int mblen(const char*, size_t), mbtowc(wchar_t*, const char*, size_t), wctomb(char*, wchar_t);
size_t mbstowcs(wchar_t*, const char*, size_t), wcstombs(char*, const wchar_t*, size_t);

__END_DECLS
