// <threads.h>: C11's threads, each a call of its <pthread.h> counterpart with C11's results.

#include <errno.h>
#include <stdlib.h>
#include <threads.h>

namespace {

// Codes without a case, such as EINVAL, become thrd_error.
int result_of(int failure) {
  switch (failure) {
    case 0: return thrd_success;
    case EBUSY: return thrd_busy;
    case ETIMEDOUT: return thrd_timedout;
    case ENOMEM: return thrd_nomem;
    default: return thrd_error;
  }
}

// What a thread of thrd_create runs: the int that its routine returns travels as the pointer of pthread_exit.
struct Start {
  // Allocated by thrd_create and, once the thread exists, owned and freed by that thread.
  thrd_start_t routine;
  void* argument;
};

void* start(void* argument) {
  // Copied and freed before the routine runs, since a routine that ends in thrd_exit never returns
  // here.
  Start begin = *static_cast<Start*>(argument);
  free(argument);
  // The cast through long widens the int to a pointer's size and keeps its sign, so -1 comes back
  // from thrd_join as -1.
  return reinterpret_cast<void*>(static_cast<long>(begin.routine(begin.argument)));
}

}  // namespace

extern "C" {

int thrd_create(thrd_t* thread, thrd_start_t routine, void* argument) {
  Start* begin = static_cast<Start*>(malloc(sizeof(Start)));
  if (!begin) return thrd_nomem;
  *begin = {routine, argument};
  const int failure = pthread_create(thread, nullptr, start, begin);
  // The thread never started, so the block still belongs to this function.
  if (failure) free(begin);
  // pthread_create reports a lack of resources as EAGAIN, which result_of would turn into
  // thrd_error.
  return failure == EAGAIN ? thrd_nomem : result_of(failure);
}
thrd_t thrd_current(void) { return pthread_self(); }
int thrd_equal(thrd_t a, thrd_t b) { return pthread_equal(a, b); }
int thrd_sleep(const timespec* duration, timespec* left) {
  if (nanosleep(duration, left) == 0) return 0;
  // -1 means that a signal cut the sleep short, with the remaining time in `left` if that is not
  // null; other failures give -2.
  return errno == EINTR ? -1 : -2;
}
void thrd_yield(void) { sched_yield(); }
// Encodes the result as start does, so thrd_join reads both alike.
void thrd_exit(int result) { pthread_exit(reinterpret_cast<void*>(static_cast<long>(result))); }
int thrd_detach(thrd_t thread) { return result_of(pthread_detach(thread)); }
int thrd_join(thrd_t thread, int* result) {
  void* value;
  const int failure = pthread_join(thread, &value);
  // `value` is set only when the join succeeds, and callers may pass a null `result`.
  if (!failure && result) *result = static_cast<int>(reinterpret_cast<long>(value));
  return result_of(failure);
}

int mtx_init(mtx_t* mutex, int kind) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  // Only the mtx_recursive bit matters; mtx_timed changes nothing here.
  pthread_mutexattr_settype(&attributes, kind & mtx_recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_NORMAL);
  return result_of(pthread_mutex_init(mutex, &attributes));
}
int mtx_lock(mtx_t* mutex) { return result_of(pthread_mutex_lock(mutex)); }
// The deadline is a point in time, not a duration; passing it gives thrd_timedout.
int mtx_timedlock(mtx_t* mutex, const timespec* deadline) {
  return result_of(pthread_mutex_timedlock(mutex, deadline));
}
// A mutex that is already held gives thrd_busy rather than waiting.
int mtx_trylock(mtx_t* mutex) { return result_of(pthread_mutex_trylock(mutex)); }
int mtx_unlock(mtx_t* mutex) { return result_of(pthread_mutex_unlock(mutex)); }
void mtx_destroy(mtx_t* mutex) { pthread_mutex_destroy(mutex); }

int cnd_init(cnd_t* condition) { return result_of(pthread_cond_init(condition, nullptr)); }
int cnd_signal(cnd_t* condition) { return result_of(pthread_cond_signal(condition)); }
int cnd_broadcast(cnd_t* condition) { return result_of(pthread_cond_broadcast(condition)); }
// The caller must hold the mutex, and should test its condition again afterwards, as a wait can
// end without a signal.
int cnd_wait(cnd_t* condition, mtx_t* mutex) { return result_of(pthread_cond_wait(condition, mutex)); }
int cnd_timedwait(cnd_t* condition, mtx_t* mutex, const timespec* deadline) {
  return result_of(pthread_cond_timedwait(condition, mutex, deadline));
}
void cnd_destroy(cnd_t* condition) { pthread_cond_destroy(condition); }

// The destructor, if not null, runs at thread exit for each thread whose value is not null.
int tss_create(tss_t* key, tss_dtor_t destructor) { return result_of(pthread_key_create(key, destructor)); }
void* tss_get(tss_t key) { return pthread_getspecific(key); }
int tss_set(tss_t key, void* value) { return result_of(pthread_setspecific(key, value)); }
void tss_delete(tss_t key) { pthread_key_delete(key); }

void call_once(once_flag* once, void (*routine)(void)) { pthread_once(once, routine); }

}  // extern "C"
