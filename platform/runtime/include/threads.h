/* The threads of C11, over those of <pthread.h>. */
#pragma once

#include <bits/common.h>
#include <pthread.h>
#include <time.h>

/* Gives the C11 thread names to the pthread types, so objects have the same layout under either
   interface. Start functions return an int here, where those of pthreads return a pointer, and
   results are thrd_ codes, not errno numbers. */
__BEGIN_DECLS

typedef pthread_t thrd_t;
typedef pthread_mutex_t mtx_t;
typedef pthread_cond_t cnd_t;
typedef pthread_key_t tss_t;
typedef pthread_once_t once_flag;
typedef int (*thrd_start_t)(void*);
typedef void (*tss_dtor_t)(void*);

enum { thrd_success = 0, thrd_busy = 1, thrd_error = 2, thrd_nomem = 3, thrd_timedout = 4 };
/* The kinds combine by or: mtx_recursive | mtx_timed is 3. */
enum { mtx_plain = 0, mtx_recursive = 1, mtx_timed = 2 };

#define ONCE_FLAG_INIT PTHREAD_ONCE_INIT
#define TSS_DTOR_ITERATIONS PTHREAD_DESTRUCTOR_ITERATIONS
#if !defined __cplusplus && (!defined __STDC_VERSION__ || __STDC_VERSION__ < 202311L)
/* C++ and C23 have thread_local as a keyword, so the macro is confined to older C. */
#define thread_local _Thread_local
#endif

int thrd_create(thrd_t*, thrd_start_t, void*);
thrd_t thrd_current(void);
int thrd_equal(thrd_t, thrd_t);
int thrd_sleep(const struct timespec*, struct timespec*);
void thrd_yield(void);
void thrd_exit(int) __NORETURN;
int thrd_detach(thrd_t), thrd_join(thrd_t, int*);

int mtx_init(mtx_t*, int);
int mtx_lock(mtx_t*), mtx_timedlock(mtx_t*, const struct timespec*), mtx_trylock(mtx_t*), mtx_unlock(mtx_t*);
void mtx_destroy(mtx_t*);

int cnd_init(cnd_t*), cnd_signal(cnd_t*), cnd_broadcast(cnd_t*);
/* The time is an absolute TIME_UTC point, not a duration. Wakeups can be spurious, so test the
   condition in a loop. */
int cnd_wait(cnd_t*, mtx_t*), cnd_timedwait(cnd_t*, mtx_t*, const struct timespec*);
void cnd_destroy(cnd_t*);

int tss_create(tss_t*, tss_dtor_t);
void* tss_get(tss_t);
int tss_set(tss_t, void*);
void tss_delete(tss_t);

void call_once(once_flag*, void (*)(void));

__END_DECLS
