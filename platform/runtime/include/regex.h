/* POSIX's regular expressions, basic and extended, which the host compiles and matches in the "C" locale. */
#pragma once

#include <bits/common.h>

__BEGIN_DECLS

/* Only re_nsub is the program's to read. The layout is the host's; the first word names the host's compiled
   expression. */
typedef struct {
  size_t __pattern;
  size_t __allocated, __used;
  unsigned long __syntax;
  char* __fastmap;
  unsigned char* __translate;
  size_t re_nsub;
  unsigned __flags;
} regex_t;

typedef int regoff_t;

typedef struct {
  regoff_t rm_so;
  regoff_t rm_eo;
} regmatch_t;

#define REG_EXTENDED 1
#define REG_ICASE 2
#define REG_NEWLINE 4
#define REG_NOSUB 8

#define REG_NOTBOL 1
#define REG_NOTEOL 2
#define REG_STARTEND 4

#define REG_NOERROR 0
#define REG_NOMATCH 1
#define REG_BADPAT 2
#define REG_ECOLLATE 3
#define REG_ECTYPE 4
#define REG_EESCAPE 5
#define REG_ESUBREG 6
#define REG_EBRACK 7
#define REG_EPAREN 8
#define REG_EBRACE 9
#define REG_BADBR 10
#define REG_ERANGE 11
#define REG_ESPACE 12
#define REG_BADRPT 13
#define REG_EEND 14
#define REG_ESIZE 15
#define REG_ERPAREN 16

int regcomp(regex_t* __restrict, const char* __restrict, int);
int regexec(const regex_t* __restrict, const char* __restrict, size_t, regmatch_t* __restrict, int);
size_t regerror(int, const regex_t* __restrict, char* __restrict, size_t);
void regfree(regex_t*);

__END_DECLS
