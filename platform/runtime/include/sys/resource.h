/* Resource usage and limits. */
#pragma once

#include <bits/common.h>
#include <bits/timeval.h>
#include <sys/types.h>

/* Declares the calls that report resource use and that read or set limits and priorities, with the
   records and selector numbers they take. */
__BEGIN_DECLS

typedef unsigned long rlim_t;

/* rlim_cur is the limit in force; a process may raise it as far as rlim_max. */
struct rlimit {
  rlim_t rlim_cur, rlim_max;
};

struct rusage {
  struct timeval ru_utime, ru_stime;
  long ru_maxrss, ru_ixrss, ru_idrss, ru_isrss, ru_minflt, ru_majflt, ru_nswap, ru_inblock, ru_oublock;
  long ru_msgsnd, ru_msgrcv, ru_nsignals, ru_nvcsw, ru_nivcsw;
};

#define RLIM_INFINITY (~0UL)
#define RLIM_SAVED_CUR RLIM_INFINITY
#define RLIM_SAVED_MAX RLIM_INFINITY

#define RLIMIT_CPU 0
#define RLIMIT_FSIZE 1
#define RLIMIT_DATA 2
#define RLIMIT_STACK 3
#define RLIMIT_CORE 4
#define RLIMIT_RSS 5
#define RLIMIT_NPROC 6
#define RLIMIT_NOFILE 7
#define RLIMIT_MEMLOCK 8
#define RLIMIT_AS 9
#define RLIMIT_NLIMITS 16

#define RUSAGE_SELF 0
#define RUSAGE_CHILDREN (-1)

#define PRIO_PROCESS 0
#define PRIO_PGRP 1
#define PRIO_USER 2

int getrusage(int, struct rusage*);
int getrlimit(int, struct rlimit*), setrlimit(int, const struct rlimit*);
/* A priority of -1 is valid, so clear errno before getpriority to recognise a failure. */
int getpriority(int, id_t), setpriority(int, id_t, int);

__END_DECLS
