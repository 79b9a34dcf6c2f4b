/* Scheduling, and new processes. */
#pragma once

#include <bits/common.h>
#include <bits/timespec.h>
#include <sys/types.h>

__BEGIN_DECLS

struct sched_param {
  int sched_priority;
};

#define SCHED_OTHER 0
#define SCHED_FIFO 1
#define SCHED_RR 2
#define SCHED_BATCH 3
#define SCHED_IDLE 5

/* A set of processors, as the host's. */
#define CPU_SETSIZE 1024
#define __CPU_WORD_BITS (8 * sizeof(unsigned long))
typedef struct {
  unsigned long __bits[CPU_SETSIZE / __CPU_WORD_BITS];
} cpu_set_t;

#define __CPU_WORD(cpu, set) ((set)->__bits[(cpu) / __CPU_WORD_BITS])
#define __CPU_MASK(cpu) (1UL << ((cpu) % __CPU_WORD_BITS))
#define CPU_ZERO(set) __builtin_memset((set), 0, sizeof(cpu_set_t))
#define CPU_SET(cpu, set) ((void)((size_t)(cpu) < CPU_SETSIZE && (__CPU_WORD(cpu, set) |= __CPU_MASK(cpu))))
#define CPU_CLR(cpu, set) ((void)((size_t)(cpu) < CPU_SETSIZE && (__CPU_WORD(cpu, set) &= ~__CPU_MASK(cpu))))
#define CPU_ISSET(cpu, set) ((size_t)(cpu) < CPU_SETSIZE && (__CPU_WORD(cpu, set) & __CPU_MASK(cpu)) != 0)
#define CPU_COUNT(set) __sched_cpucount(sizeof(cpu_set_t), (set))

int __sched_cpucount(size_t, const cpu_set_t*);
int sched_yield(void);
int sched_getaffinity(pid_t, size_t, cpu_set_t*), sched_setaffinity(pid_t, size_t, const cpu_set_t*);
int sched_get_priority_max(int), sched_get_priority_min(int);
int sched_getscheduler(pid_t), sched_setscheduler(pid_t, int, const struct sched_param*);
int sched_getparam(pid_t, struct sched_param*), sched_setparam(pid_t, const struct sched_param*);
int sched_rr_get_interval(pid_t, struct timespec*);
int sched_getcpu(void);

#ifdef __QX_DEFAULT_NAMES
/* A new process that runs a routine on a stack of its own. It shares nothing with its parent: the flags may name
   only the signal that the parent gets when it ends. */
#define CSIGNAL 0xff
int clone(int (*routine)(void*), void* stack, int flags, void* argument, ...);
#endif

__END_DECLS
