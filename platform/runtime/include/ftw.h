/* Walks over a tree of folders, which call the program's routine for each file, as the host's do. */
#pragma once

#include <bits/common.h>
#include <sys/stat.h>

#if defined _GNU_SOURCE || defined _XOPEN_SOURCE_EXTENDED || (defined _XOPEN_SOURCE && _XOPEN_SOURCE >= 500)
#define __QX_WALK_NAMES 1
#endif

__BEGIN_DECLS

/* What each file is, as the routine is told. */
#define FTW_F 0
#define FTW_D 1
#define FTW_DNR 2
#define FTW_NS 3
#if defined __QX_DEFAULT_NAMES || defined __QX_WALK_NAMES
#define FTW_SL 4
#endif

int ftw(const char*, int (*)(const char*, const struct stat*, int), int);

#ifdef __QX_WALK_NAMES
#define FTW_DP 5
#define FTW_SLN 6

/* How nftw walks. */
#define FTW_PHYS 1
#define FTW_MOUNT 2
#define FTW_CHDIR 4
#define FTW_DEPTH 8

struct FTW {
  int base;
  int level;
};

int nftw(const char*, int (*)(const char*, const struct stat*, int, struct FTW*), int, int);
#endif

#ifdef _GNU_SOURCE
/* The routine's answer under FTW_ACTIONRETVAL. */
#define FTW_ACTIONRETVAL 16
#define FTW_CONTINUE 0
#define FTW_STOP 1
#define FTW_SKIP_SUBTREE 2
#define FTW_SKIP_SIBLINGS 3
#endif

__END_DECLS
