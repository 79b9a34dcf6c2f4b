/* Path names that match shell patterns, found as the host's glob finds them, in the "C" locale. */
#pragma once

#include <bits/common.h>

__BEGIN_DECLS

#define GLOB_ERR 1
#define GLOB_MARK 2
#define GLOB_NOSORT 4
#define GLOB_DOOFFS 8
#define GLOB_NOCHECK 16
#define GLOB_APPEND 32
#define GLOB_NOESCAPE 64
#define GLOB_PERIOD 128
#ifdef __QX_DEFAULT_NAMES
#define GLOB_MAGCHAR 256
#define GLOB_BRACE 1024
#define GLOB_NOMAGIC 2048
#define GLOB_TILDE 4096
#define GLOB_ONLYDIR 8192
#define GLOB_TILDE_CHECK 16384
#endif

#define GLOB_NOSPACE 1
#define GLOB_ABORTED 2
#define GLOB_NOMATCH 3
#define GLOB_NOSYS 4

/* The routines after gl_flags are the host's, for its own folders: glob here calls none of them. */
typedef struct {
  size_t gl_pathc;
  char** gl_pathv;
  size_t gl_offs;
  int gl_flags;
  void (*gl_closedir)(void*);
  void* (*gl_readdir)(void*);
  void* (*gl_opendir)(const char*);
  int (*gl_lstat)(const char*, void*);
  int (*gl_stat)(const char*, void*);
} glob_t;

int glob(const char*, int, int (*)(const char*, int), glob_t*);
void globfree(glob_t*);

__END_DECLS
