/* Threads, and the locks, conditions and barriers between them. A thread cannot be cancelled: pthread_cancel fails
   with ENOTSUP and the cancellation state is only kept. */
#pragma once

#include <bits/common.h>
#include <bits/timespec.h>
#include <sched.h>
#include <sys/types.h>
#include <time.h>

/* Declares threads and the objects they synchronise with, whose layouts are visible so that they
   can be initialised statically or embedded. The read-write lock and the barrier are each built
   from a mutex and a condition. Attribute objects are filled first and then handed to the matching
   init or create call. These functions return an error number directly instead of setting errno. */
__BEGIN_DECLS

typedef unsigned long pthread_t;
typedef struct {
  int __detached;
  unsigned long __stack_size;
} pthread_attr_t;

/* __lock is 0 when free, 1 when held and 2 when held with waiters; __owner is the holder's thread number. */
typedef struct {
  /* The static initialisers below fill these members by position, so their order must change
     together. */
  int __lock, __kind, __owner, __count;
} pthread_mutex_t;
typedef struct {
  int __kind;
} pthread_mutexattr_t;

typedef struct {
  /* __clock is the clock that pthread_cond_timedwait's deadline is measured on. */
  int __sequence, __clock;
} pthread_cond_t;
typedef struct {
  int __clock;
} pthread_condattr_t;

typedef struct {
  /* The guard and condition come first because PTHREAD_RWLOCK_INITIALIZER nests their initialisers
     in this order, followed by three zeros. */
  pthread_mutex_t __guard;
  pthread_cond_t __changed;
  int __readers, __writer, __waiting_writers;
} pthread_rwlock_t;
typedef struct {
  /* Standard C does not allow a structure without members. */
  int __unused;
} pthread_rwlockattr_t;

typedef struct {
  pthread_mutex_t __guard;
  pthread_cond_t __changed;
  /* The count must come from pthread_barrier_init, so a barrier has no static initialiser. */
  unsigned __count, __arrived, __round;
} pthread_barrier_t;
typedef struct {
  int __unused;
} pthread_barrierattr_t;

typedef int pthread_spinlock_t;
typedef int pthread_once_t;
typedef unsigned pthread_key_t;

#define PTHREAD_CREATE_JOINABLE 0
#define PTHREAD_CREATE_DETACHED 1
#define PTHREAD_MUTEX_NORMAL 0
#define PTHREAD_MUTEX_RECURSIVE 1
#define PTHREAD_MUTEX_ERRORCHECK 2
/* A default mutex is the normal kind, so a thread that locks it twice waits for itself. */
#define PTHREAD_MUTEX_DEFAULT PTHREAD_MUTEX_NORMAL
#define PTHREAD_PROCESS_PRIVATE 0
#define PTHREAD_PROCESS_SHARED 1
#define PTHREAD_CANCEL_ENABLE 0
#define PTHREAD_CANCEL_DISABLE 1
#define PTHREAD_CANCEL_DEFERRED 0
#define PTHREAD_CANCEL_ASYNCHRONOUS 1
#define PTHREAD_CANCELED ((void*)-1)
/* One thread of each round gets this from pthread_barrier_wait and the others 0, so a result that
   is not 0 need not be an error. */
#define PTHREAD_BARRIER_SERIAL_THREAD (-1)
#define PTHREAD_KEYS_MAX 128
/* Destructors may store new values for keys, so they are run again, up to this many rounds. */
#define PTHREAD_DESTRUCTOR_ITERATIONS 4
#define PTHREAD_STACK_MIN 16384

#define PTHREAD_MUTEX_INITIALIZER {0, PTHREAD_MUTEX_NORMAL, 0, 0}
#define PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP {0, PTHREAD_MUTEX_RECURSIVE, 0, 0}
#define PTHREAD_ERRORCHECK_MUTEX_INITIALIZER_NP {0, PTHREAD_MUTEX_ERRORCHECK, 0, 0}
/* Deadlines on a static condition follow the wall clock, which can be set; for another clock use
   pthread_condattr_setclock or pthread_cond_clockwait. */
#define PTHREAD_COND_INITIALIZER {0, CLOCK_REALTIME}
#define PTHREAD_RWLOCK_INITIALIZER {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, 0, 0, 0}
#define PTHREAD_ONCE_INIT 0

int pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
/* A thread is joined once, and never after it has been detached. */
int pthread_join(pthread_t, void**);
int pthread_detach(pthread_t);
void pthread_exit(void*) __NORETURN;
pthread_t pthread_self(void);
int pthread_equal(pthread_t, pthread_t);
int pthread_once(pthread_once_t*, void (*)(void));
/* The handlers run before the fork, then in the parent and in the child, in the order of the
   arguments. */
int pthread_atfork(void (*)(void), void (*)(void), void (*)(void));

int pthread_attr_init(pthread_attr_t*), pthread_attr_destroy(pthread_attr_t*);
int pthread_attr_setdetachstate(pthread_attr_t*, int), pthread_attr_getdetachstate(const pthread_attr_t*, int*);
int pthread_attr_setstacksize(pthread_attr_t*, size_t), pthread_attr_getstacksize(const pthread_attr_t*, size_t*);

/* Deleting a key runs no destructors, so the program must free the values still stored. */
int pthread_key_create(pthread_key_t*, void (*)(void*)), pthread_key_delete(pthread_key_t);
int pthread_setspecific(pthread_key_t, const void*);
void* pthread_getspecific(pthread_key_t);

int pthread_mutex_init(pthread_mutex_t*, const pthread_mutexattr_t*), pthread_mutex_destroy(pthread_mutex_t*);
int pthread_mutex_lock(pthread_mutex_t*), pthread_mutex_trylock(pthread_mutex_t*), pthread_mutex_unlock(pthread_mutex_t*);
/* The time is an absolute deadline, not a duration. */
int pthread_mutex_timedlock(pthread_mutex_t*, const struct timespec*);
int pthread_mutex_clocklock(pthread_mutex_t*, clockid_t, const struct timespec*);
int pthread_mutexattr_init(pthread_mutexattr_t*), pthread_mutexattr_destroy(pthread_mutexattr_t*);
int pthread_mutexattr_settype(pthread_mutexattr_t*, int), pthread_mutexattr_gettype(const pthread_mutexattr_t*, int*);

int pthread_cond_init(pthread_cond_t*, const pthread_condattr_t*), pthread_cond_destroy(pthread_cond_t*);
/* The mutex must be held; it is released during the wait and held again on return. Wakeups can be
   spurious, so the condition is tested in a loop. */
int pthread_cond_wait(pthread_cond_t*, pthread_mutex_t*);
int pthread_cond_timedwait(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
int pthread_cond_clockwait(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);
int pthread_cond_signal(pthread_cond_t*), pthread_cond_broadcast(pthread_cond_t*);
int pthread_condattr_init(pthread_condattr_t*), pthread_condattr_destroy(pthread_condattr_t*);
int pthread_condattr_setclock(pthread_condattr_t*, clockid_t);
int pthread_condattr_getclock(const pthread_condattr_t*, clockid_t*);

int pthread_rwlock_init(pthread_rwlock_t*, const pthread_rwlockattr_t*), pthread_rwlock_destroy(pthread_rwlock_t*);
int pthread_rwlock_rdlock(pthread_rwlock_t*), pthread_rwlock_tryrdlock(pthread_rwlock_t*);
int pthread_rwlock_wrlock(pthread_rwlock_t*), pthread_rwlock_trywrlock(pthread_rwlock_t*);
int pthread_rwlock_timedrdlock(pthread_rwlock_t*, const struct timespec*);
int pthread_rwlock_timedwrlock(pthread_rwlock_t*, const struct timespec*);
/* One call releases either kind of hold, read or write. */
int pthread_rwlock_unlock(pthread_rwlock_t*);

int pthread_barrier_init(pthread_barrier_t*, const pthread_barrierattr_t*, unsigned);
int pthread_barrier_destroy(pthread_barrier_t*), pthread_barrier_wait(pthread_barrier_t*);

int pthread_spin_init(pthread_spinlock_t*, int), pthread_spin_destroy(pthread_spinlock_t*);
int pthread_spin_lock(pthread_spinlock_t*), pthread_spin_trylock(pthread_spinlock_t*);
int pthread_spin_unlock(pthread_spinlock_t*);

int pthread_cancel(pthread_t);
int pthread_setcancelstate(int, int*), pthread_setcanceltype(int, int*);
void pthread_testcancel(void);

__END_DECLS
