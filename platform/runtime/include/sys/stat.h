/* The kind, size and age of a file. */
#pragma once

#include <bits/common.h>
#include <sys/types.h>

__BEGIN_DECLS

struct stat {
  off_t st_size;
  time_t st_mtime;
  mode_t st_mode;
};

#define S_IFMT 0170000
#define S_IFDIR 0040000
#define S_IFREG 0100000
#define S_IRUSR 0400
#define S_IWUSR 0200
#define S_ISDIR(mode) (((mode) & S_IFMT) == S_IFDIR)
#define S_ISREG(mode) (((mode) & S_IFMT) == S_IFREG)

int stat(const char*, struct stat*), fstat(int, struct stat*);

__END_DECLS
