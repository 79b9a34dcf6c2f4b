/* Waiting for child processes. */
#pragma once

#include <bits/common.h>
#include <sys/types.h>

/* Declares the waiting calls and the macros that unpack their status: 0x0300 is exit code 3,
   0x0009 death by signal 9, 0x137f a stop by signal 19. */
__BEGIN_DECLS

#define WNOHANG 1
#define WUNTRACED 2

#define WEXITSTATUS(status) (((status) & 0xff00) >> 8)
#define WTERMSIG(status) ((status) & 0x7f)
#define WSTOPSIG(status) WEXITSTATUS(status)
#define WIFEXITED(status) (WTERMSIG(status) == 0)
#define WIFSIGNALED(status) (((signed char)(((status) & 0x7f) + 1) >> 1) > 0)
#define WIFSTOPPED(status) (((status) & 0xff) == 0x7f)

pid_t wait(int*), waitpid(pid_t, int*, int);

__END_DECLS
