// <semaphore.h>: a count that waiters take one from, waiting on it while it is 0.

#include <errno.h>
#include <semaphore.h>
#include <time.h>

#include "threads_support.h"

namespace {

// Gives 0, or the failure as errno has it, -1 being returned.
int take(sem_t* semaphore, int clock, const timespec* deadline, bool once) {
  // A bad deadline is refused before the count is looked at, so the call fails with EINVAL even
  // when a unit could be taken at once. Valid nanoseconds run from 0 to 999999999.
  if (deadline && (deadline->tv_nsec < 0 || deadline->tv_nsec >= 1000000000)) return errno = EINVAL, -1;
  for (;;) {
    int value = __atomic_load_n(&semaphore->__value, __ATOMIC_ACQUIRE);
    if (value > 0) {
      // Two waiters may both read 1: one exchanges it for 0, the other's exchange fails, and its
      // next turn reads 0 and waits. The count thus never drops below 0 here.
      if (__atomic_compare_exchange_n(&semaphore->__value, &value, value - 1, false, __ATOMIC_ACQ_REL,
                                      __ATOMIC_ACQUIRE))
        return 0;
      continue;
    }
    if (once) return errno = EAGAIN, -1;
    // The wait starts only if the word still holds 0, so a post made since the load is not missed.
    // Being woken, or finding the value changed, grants nothing: both go round the loop, as
    // another thread may take the unit first.
    switch (__qx_futex_wait(&semaphore->__value, 0, clock, deadline, "semaphore", nullptr)) {
      case kFutexTimedOut: return errno = ETIMEDOUT, -1;
      case kFutexInterrupted: return errno = EINTR, -1;
    }
  }
}

}  // namespace

extern "C" {

int sem_init(sem_t* semaphore, int, unsigned value) {
  // The count is kept in a signed int, so this is the highest that fits.
  if (value > 0x7fffffff) return errno = EINVAL, -1;
  semaphore->__value = int(value);
  return 0;
}
int sem_destroy(sem_t*) { return 0; }
int sem_wait(sem_t* semaphore) { return take(semaphore, CLOCK_REALTIME, nullptr, false); }
int sem_trywait(sem_t* semaphore) { return take(semaphore, CLOCK_REALTIME, nullptr, true); }
int sem_timedwait(sem_t* semaphore, const timespec* deadline) {
  return take(semaphore, CLOCK_REALTIME, deadline, false);
}
int sem_clockwait(sem_t* semaphore, int clock, const timespec* deadline) {
  if (clock != CLOCK_REALTIME && clock != CLOCK_MONOTONIC) return errno = EINVAL, -1;
  return take(semaphore, clock, deadline, false);
}
int sem_post(sem_t* semaphore) {
  if (__atomic_load_n(&semaphore->__value, __ATOMIC_ACQUIRE) == 0x7fffffff) return errno = EOVERFLOW, -1;
  __atomic_add_fetch(&semaphore->__value, 1, __ATOMIC_ACQ_REL);
  // The count is raised before the wake, so that the woken waiter finds something to take. One
  // unit is added, so one waiter is woken.
  __qx_futex_wake(&semaphore->__value, 1);
  return 0;
}
int sem_getvalue(sem_t* semaphore, int* value) {
  *value = __atomic_load_n(&semaphore->__value, __ATOMIC_ACQUIRE);
  return 0;
}
sem_t* sem_open(const char*, int, ...) { return errno = ENOSYS, SEM_FAILED; }
int sem_close(sem_t*) { return errno = EINVAL, -1; }
int sem_unlink(const char*) { return errno = ENOENT, -1; }

}  // extern "C"
