/* Streams and formatted text. */
#pragma once

#include <bits/common.h>
#include <sys/types.h>

/* Declares the C streams over struct __stream, which stays incomplete here, so callers handle
   streams through FILE pointers alone. The formatting and scanning calls come in pairs: one with
   variable arguments and a v form that takes a list already started. Names outside plain C, such
   as fmemopen and asprintf, depend on feature macros, which keeps them free for programs that do
   not ask for them. */
__BEGIN_DECLS

typedef struct __stream FILE;
typedef long fpos_t;

#define EOF (-1)
#define BUFSIZ 8192
#define FILENAME_MAX 4096
#define FOPEN_MAX 16
#define L_tmpnam 20
#define P_tmpdir "/tmp"
#define TMP_MAX 10000
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#define _IOFBF 0
#define _IOLBF 1
#define _IONBF 2

extern FILE *stdin, *stdout, *stderr;
/* A macro is not expanded again inside its own expansion, so uses still reach the variable while
   #ifdef stdin holds. */
#define stdin stdin
#define stdout stdout
#define stderr stderr

int remove(const char*), rename(const char*, const char*);
char* tmpnam(char*);
FILE *tmpfile(void), *fopen(const char*, const char*), *freopen(const char*, const char*, FILE*);
FILE* fdopen(int, const char*);
#ifdef __QX_POSIX_NAMES
FILE *fmemopen(void*, size_t, const char*), *open_memstream(char**, size_t*);
#endif
int fclose(FILE*), fflush(FILE*), fileno(FILE*);
void setbuf(FILE*, char*);
int setvbuf(FILE*, char*, int, size_t);

/* The builtin type keeps the name va_list out of programs that include just this header. */
int printf(const char*, ...), vprintf(const char*, __builtin_va_list);
int fprintf(FILE*, const char*, ...), vfprintf(FILE*, const char*, __builtin_va_list);
int sprintf(char*, const char*, ...), vsprintf(char*, const char*, __builtin_va_list);
int snprintf(char*, size_t, const char*, ...), vsnprintf(char*, size_t, const char*, __builtin_va_list);
#ifdef __QX_POSIX_NAMES
int dprintf(int, const char*, ...), vdprintf(int, const char*, __builtin_va_list);
#endif
#ifdef _GNU_SOURCE
int asprintf(char**, const char*, ...), vasprintf(char**, const char*, __builtin_va_list);
#endif
int scanf(const char*, ...), vscanf(const char*, __builtin_va_list);
int fscanf(FILE*, const char*, ...), vfscanf(FILE*, const char*, __builtin_va_list);
int sscanf(const char*, const char*, ...), vsscanf(const char*, const char*, __builtin_va_list);

int fgetc(FILE*), getc(FILE*), getchar(void), ungetc(int, FILE*);
int fputc(int, FILE*), putc(int, FILE*), putchar(int);
int getc_unlocked(FILE*), getchar_unlocked(void), putc_unlocked(int, FILE*), putchar_unlocked(int);
void flockfile(FILE*), funlockfile(FILE*);
int ftrylockfile(FILE*);
char* fgets(char*, int, FILE*);
int fputs(const char*, FILE*), puts(const char*);
size_t fread(void*, size_t, size_t, FILE*), fwrite(const void*, size_t, size_t, FILE*);
/* The buffer must be null or come from malloc, since it may be reallocated; the caller frees it,
   even after a failure. */
ssize_t getline(char**, size_t*, FILE*), getdelim(char**, size_t*, int, FILE*);

int fgetpos(FILE*, fpos_t*), fsetpos(FILE*, const fpos_t*), fseek(FILE*, long, int);
long ftell(FILE*);
int fseeko(FILE*, off_t, int);
off_t ftello(FILE*);
void rewind(FILE*), clearerr(FILE*), perror(const char*);
int feof(FILE*), ferror(FILE*);

/* The command runs in the host's shell. */
FILE* popen(const char*, const char*);
int pclose(FILE*);

__END_DECLS
