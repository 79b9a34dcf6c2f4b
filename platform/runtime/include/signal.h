/* Signals, which come only from the program itself: raise, abort, and kill of its own process. */
#pragma once

#include <bits/common.h>
#include <sys/types.h>

/* Handlers are installed with signal or sigaction and run when raise or kill sends their signal. A
   blocked signal stays pending until the mask lets it through; sigprocmask changes that mask, and
   sigsuspend replaces it only while it waits. */
__BEGIN_DECLS

typedef int sig_atomic_t;
/* Signal N is bit N - 1 of the first word. */
typedef struct {
  /* SIGTERM, 15, is bit 14 of word 0, or 0x4000. */
  unsigned long __words[16];
} sigset_t;

#define SIG_DFL ((void (*)(int))0)
#define SIG_IGN ((void (*)(int))1)
#define SIG_ERR ((void (*)(int))-1)

#define SIGHUP 1
#define SIGINT 2
#define SIGQUIT 3
#define SIGILL 4
#define SIGTRAP 5
#define SIGABRT 6
#define SIGIOT SIGABRT
#define SIGBUS 7
#define SIGFPE 8
#define SIGKILL 9
#define SIGUSR1 10
#define SIGSEGV 11
#define SIGUSR2 12
#define SIGPIPE 13
#define SIGALRM 14
#define SIGTERM 15
#define SIGSTKFLT 16
#define SIGCHLD 17
#define SIGCONT 18
#define SIGSTOP 19
#define SIGTSTP 20
#define SIGTTIN 21
#define SIGTTOU 22
#define SIGURG 23
#define SIGXCPU 24
#define SIGXFSZ 25
#define SIGVTALRM 26
#define SIGPROF 27
#define SIGWINCH 28
#define SIGIO 29
#define SIGPOLL SIGIO
#define SIGPWR 30
#define SIGSYS 31
/* One more than the highest signal number, 64, so a loop over signals runs from 1 while below
   NSIG. */
#define NSIG 65
#define _NSIG NSIG

union sigval {
  int sival_int;
  void* sival_ptr;
};

typedef struct {
  int si_signo, si_errno, si_code;
  pid_t si_pid;
  uid_t si_uid;
  int si_status;
  void* si_addr;
  union sigval si_value;
  long __reserved[12];
} siginfo_t;

#define SI_USER 0
#define SI_TKILL (-6)

struct sigaction {
  /* The two handlers share storage, so only one may be set; SA_SIGINFO in sa_flags says that it is
     __action. */
  union {
    void (*__handler)(int);
    void (*__action)(int, siginfo_t*, void*);
  } __handlers;
  sigset_t sa_mask;
  int sa_flags;
  void (*sa_restorer)(void);
};

/* These macros replace the names wherever they appear, so a program cannot use them for unrelated
   things without being rewritten too. */
#define sa_handler __handlers.__handler
#define sa_sigaction __handlers.__action

#define SA_NOCLDSTOP 1
#define SA_NOCLDWAIT 2
#define SA_SIGINFO 4
#define SA_ONSTACK 0x08000000
#define SA_RESTART 0x10000000
#define SA_NODEFER 0x40000000
#define SA_RESETHAND 0x80000000

#define SIG_BLOCK 0
#define SIG_UNBLOCK 1
#define SIG_SETMASK 2

/* Returns the previous handler, or SIG_ERR on failure. */
void (*signal(int, void (*)(int)))(int);
int raise(int);
void psignal(int, const char*);
int kill(pid_t, int);
int sigaction(int, const struct sigaction*, struct sigaction*);
int sigprocmask(int, const sigset_t*, sigset_t*);
int pthread_sigmask(int, const sigset_t*, sigset_t*);
/* The thread is an unsigned long, the type behind pthread_t, which spares this header from
   including <pthread.h>. */
int pthread_kill(unsigned long, int);
int sigpending(sigset_t*);
int sigsuspend(const sigset_t*);
/* A set must be emptied or filled before single signals are added or removed, as its words
   otherwise start undefined. */
int sigemptyset(sigset_t*), sigfillset(sigset_t*), sigaddset(sigset_t*, int), sigdelset(sigset_t*, int);
int sigismember(const sigset_t*, int);

__END_DECLS
