/* What a file system holds and has left. */
#pragma once

#include <bits/common.h>
#include <sys/types.h>

/* Declares the file system status record and its two queries, by path and by open file. Block
   counts are in units of f_frsize, not f_bsize. */
__BEGIN_DECLS

typedef unsigned long fsblkcnt_t, fsfilcnt_t;

struct statvfs {
  unsigned long f_bsize, f_frsize;
  fsblkcnt_t f_blocks, f_bfree, f_bavail;
  fsfilcnt_t f_files, f_ffree, f_favail;
  unsigned long f_fsid, f_flag, f_namemax;
  int __f_spare[6];
};

#define ST_RDONLY 1
#define ST_NOSUID 2

int statvfs(const char* __restrict path, struct statvfs* __restrict status);
int fstatvfs(int file, struct statvfs* status);

__END_DECLS
