/* The kind, size, owner, rights and times of a file. */
#pragma once

#include <bits/common.h>
#include <bits/timespec.h>
#include <sys/types.h>

/* Declares the file status record, the mode bits and the calls that read or change them. st_mode
   holds the file's kind in the S_IFMT bits and the permissions below. */
__BEGIN_DECLS

struct stat {
  dev_t st_dev;
  ino_t st_ino;
  nlink_t st_nlink;
  mode_t st_mode;
  uid_t st_uid;
  gid_t st_gid;
  dev_t st_rdev;
  off_t st_size;
  blksize_t st_blksize;
  blkcnt_t st_blocks;
  struct timespec st_atim, st_mtim, st_ctim;
  long __reserved[3];
};
/* These macros keep the older names for whole seconds working, but replace the same word wherever
   it appears after this header. */
#define st_atime st_atim.tv_sec
#define st_mtime st_mtim.tv_sec
#define st_ctime st_ctim.tv_sec

/* Kinds are values in a field, not separate flags: S_IFSOCK contains the bits of S_IFREG. Mask
   before comparing, as the S_IS macros do: 0100644 & 0170000 gives 0100000, a regular file. */
#define S_IFMT 0170000
#define S_IFSOCK 0140000
#define S_IFLNK 0120000
#define S_IFREG 0100000
#define S_IFBLK 0060000
#define S_IFDIR 0040000
#define S_IFCHR 0020000
#define S_IFIFO 0010000
#define S_ISUID 04000
#define S_ISGID 02000
#define S_ISVTX 01000
#define S_IRWXU 0700
#define S_IRUSR 0400
#define S_IWUSR 0200
#define S_IXUSR 0100
#define S_IRWXG 0070
#define S_IRGRP 0040
#define S_IWGRP 0020
#define S_IXGRP 0010
#define S_IRWXO 0007
#define S_IROTH 0004
#define S_IWOTH 0002
#define S_IXOTH 0001
#define S_ISSOCK(mode) (((mode) & S_IFMT) == S_IFSOCK)
#define S_ISLNK(mode) (((mode) & S_IFMT) == S_IFLNK)
#define S_ISREG(mode) (((mode) & S_IFMT) == S_IFREG)
#define S_ISBLK(mode) (((mode) & S_IFMT) == S_IFBLK)
#define S_ISDIR(mode) (((mode) & S_IFMT) == S_IFDIR)
#define S_ISCHR(mode) (((mode) & S_IFMT) == S_IFCHR)
#define S_ISFIFO(mode) (((mode) & S_IFMT) == S_IFIFO)

/* Both exceed 999999999, so neither can be mistaken for a real tv_nsec. */
#define UTIME_NOW ((1L << 30) - 1)
#define UTIME_OMIT ((1L << 30) - 2)

int stat(const char*, struct stat*), fstat(int, struct stat*), lstat(const char*, struct stat*);
int chmod(const char*, mode_t), fchmod(int, mode_t), mkdir(const char*, mode_t);
mode_t umask(mode_t);
int utimensat(int, const char*, const struct timespec[2], int), futimens(int, const struct timespec[2]);

__END_DECLS
