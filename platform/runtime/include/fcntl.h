/* Opening files, descriptor flags and record locks. */
#pragma once

#include <bits/common.h>
#include <sys/types.h>

/* Declares the calls that open files and control descriptors, with the flags and commands they
   take. A struct flock goes to fcntl as its third argument with F_GETLK, F_SETLK or F_SETLKW. */
__BEGIN_DECLS

#define O_ACCMODE 3
#define O_RDONLY 0
#define O_WRONLY 1
#define O_RDWR 2
#define O_CREAT 0100
#define O_EXCL 0200
#define O_NOCTTY 0400
#define O_TRUNC 01000
#define O_APPEND 02000
#define O_NONBLOCK 04000
#define O_NDELAY O_NONBLOCK
#define O_DSYNC 010000
#define O_DIRECTORY 0200000
#define O_NOFOLLOW 0400000
#define O_CLOEXEC 02000000
#define O_SYNC 04010000
#define O_RSYNC O_SYNC
#define O_LARGEFILE 0

#define F_DUPFD 0
#define F_GETFD 1
#define F_SETFD 2
#define F_GETFL 3
#define F_SETFL 4
#define F_GETLK 5
#define F_SETLK 6
#define F_SETLKW 7
#define F_DUPFD_CLOEXEC 1030
#define FD_CLOEXEC 1

#define F_RDLCK 0
#define F_WRLCK 1
#define F_UNLCK 2

#define AT_FDCWD (-100)
#define AT_SYMLINK_NOFOLLOW 0x100

struct flock {
  short l_type, l_whence;
  /* An l_len of 0 locks through to the end of the file, however far it grows. */
  off_t l_start, l_len;
  pid_t l_pid;
};

/* open reads its mode argument when O_CREAT is given, so it must then be passed. */
int open(const char*, int, ...), creat(const char*, mode_t), fcntl(int, int, ...);

__END_DECLS
