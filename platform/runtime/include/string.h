/* Strings and blocks of bytes. */
#pragma once

#include <bits/common.h>
#include <strings.h>

/* Declares operations on counted blocks and on strings that end in a zero byte. Feature macros add
   the BSD and GNU names and also choose which strerror_r a program gets. */
__BEGIN_DECLS

void *memcpy(void*, const void*, size_t), *memmove(void*, const void*, size_t), *mempcpy(void*, const void*, size_t);
void *memset(void*, int, size_t), *memchr(const void*, int, size_t), *memccpy(void*, const void*, int, size_t);
int memcmp(const void*, const void*, size_t);

size_t strlen(const char*), strnlen(const char*, size_t);
char *strcpy(char*, const char*), *stpcpy(char*, const char*), *strcat(char*, const char*);
/* strncpy writes no terminator when the source has n or more characters; strncat adds one, so it
   may write n + 1 bytes. */
char *strncpy(char*, const char*, size_t), *stpncpy(char*, const char*, size_t), *strncat(char*, const char*, size_t);
char *strdup(const char*), *strndup(const char*, size_t);
int strcmp(const char*, const char*), strncmp(const char*, const char*, size_t), strcoll(const char*, const char*);
size_t strxfrm(char*, const char*, size_t);
char *strchr(const char*, int), *strrchr(const char*, int), *strstr(const char*, const char*);
/* strtok keeps its place in hidden state and cuts the string up in place; strtok_r keeps that
   place with the caller. */
char *strpbrk(const char*, const char*), *strtok(char*, const char*);
size_t strspn(const char*, const char*), strcspn(const char*, const char*);
char *strerror(int), *strsignal(int);
char* strtok_r(char*, const char*, char**);
#ifdef __QX_DEFAULT_NAMES
char* strsep(char**, const char*);
#endif
#ifdef _GNU_SOURCE
void* memmem(const void*, size_t, const void*, size_t);
char *strcasestr(const char*, const char*), *strchrnul(const char*, int);
/* <libgen.h> gives the POSIX form instead, whichever comes first. */
#ifndef basename
char* basename(const char*);
#endif
#endif
#ifdef _GNU_SOURCE
/* The GNU form returns the message, which need not be in the buffer passed. */
char* strerror_r(int, char*, size_t);
#else
/* The label binds this int form to another symbol, so both forms can exist in one library. */
int strerror_r(int, char*, size_t) __asm__("__xpg_strerror_r");
#endif

__END_DECLS
