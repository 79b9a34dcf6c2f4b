/* File descriptors, files, the working folder, identities and the limits of the system. */
#pragma once

#include <bits/common.h>
#include <sys/types.h>

__BEGIN_DECLS

#define _POSIX_VERSION 200809L
#define _XOPEN_VERSION 700

#define STDIN_FILENO 0
#define STDOUT_FILENO 1
#define STDERR_FILENO 2
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#define F_OK 0
#define X_OK 1
#define W_OK 2
#define R_OK 4

/* The names of sysconf, by the host's numbers. */
#define _SC_ARG_MAX 0
#define _SC_CHILD_MAX 1
#define _SC_CLK_TCK 2
#define _SC_NGROUPS_MAX 3
#define _SC_OPEN_MAX 4
#define _SC_PAGESIZE 30
#define _SC_PAGE_SIZE _SC_PAGESIZE
#define _SC_LINE_MAX 43
#define _SC_IOV_MAX 60
#define _SC_NPROCESSORS_CONF 83
#define _SC_NPROCESSORS_ONLN 84
#define _SC_PHYS_PAGES 85
#define _SC_AVPHYS_PAGES 86
#define _SC_HOST_NAME_MAX 180

/* The names of pathconf and fpathconf, by the host's numbers. */
#define _PC_LINK_MAX 0
#define _PC_MAX_CANON 1
#define _PC_MAX_INPUT 2
#define _PC_NAME_MAX 3
#define _PC_PATH_MAX 4
#define _PC_PIPE_BUF 5
#define _PC_CHOWN_RESTRICTED 6
#define _PC_NO_TRUNC 7
#define _PC_VDISABLE 8

ssize_t read(int, void*, size_t), write(int, const void*, size_t);
ssize_t pread(int, void*, size_t, off_t), pwrite(int, const void*, size_t, off_t);
off_t lseek(int, off_t, int);
int close(int), dup(int), dup2(int, int), pipe(int[2]), isatty(int);
int ftruncate(int, off_t), truncate(const char*, off_t), fsync(int), fdatasync(int);
int access(const char*, int), unlink(const char*), rmdir(const char*), link(const char*, const char*);
int symlink(const char*, const char*);
long pathconf(const char*, int), fpathconf(int, int);
int getopt(int, char* const[], const char*);
extern char* optarg;
extern int optind, opterr, optopt;
#ifdef _GNU_SOURCE
extern char** environ; /* POSIX has the program declare it itself */
#endif
ssize_t readlink(const char*, char*, size_t);
int chown(const char*, uid_t, gid_t), fchown(int, uid_t, gid_t), lchown(const char*, uid_t, gid_t);
int chdir(const char*);
char* getcwd(char*, size_t);
int getpagesize(void), gethostname(char*, size_t);
#ifdef __QX_DEFAULT_NAMES
int getentropy(void*, size_t);
#endif
long sysconf(int);

pid_t getpid(void), getppid(void), getpgrp(void), getsid(pid_t);
uid_t getuid(void), geteuid(void);
gid_t getgid(void), getegid(void);

unsigned sleep(unsigned);
unsigned alarm(unsigned);
int pause(void);
int usleep(useconds_t);

/* A child is a copy of the simulated machine; exec runs a QX program under a new simulator and any other file on the
   host. fork runs the handlers of pthread_atfork, _Fork and vfork do not. */
pid_t fork(void), _Fork(void), vfork(void);
int execv(const char*, char* const[]), execve(const char*, char* const[], char* const[]);
int execvp(const char*, char* const[]);
int execl(const char*, const char*, ...), execlp(const char*, const char*, ...), execle(const char*, const char*, ...);

__NORETURN void _exit(int);

__END_DECLS
