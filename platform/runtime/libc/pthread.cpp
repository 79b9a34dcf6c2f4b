// <pthread.h>: threads, their keys, and the locks, conditions, barriers and once-flags between them, over the
// simulator's services of threads_support.h. The atomic operations are the simulator's too, each indivisible; a lock
// word is 0 when free, 1 when held and 2 when held with waiters, who wait on it until the holder wakes one.

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include "threads_support.h"

namespace {

// What the program's pthread_t points to.
struct Control {
  unsigned number;  // the simulator's
  void* (*routine)(void*);
  void* argument;
  void* result;
  // `joined` is set before pthread_join starts to wait and cleared if that wait fails. `ended` is
  // set by end_thread, so that pthread_kill can refuse a thread that has finished but whose record
  // is still there.
  bool detached, joined, ended;
  // Counts mutexes, not lock calls: a recursive mutex taken three times adds one. A wait on a
  // condition takes its mutex off the count while it sleeps. end_thread reports a thread that ends
  // with this above zero.
  unsigned locks_held;
  int cancel_state, cancel_type;
  // A value is the key's only while the key is the one it was set for: a key made again after its deletion has
  // another generation, so that it starts with no value in every thread, as POSIX has it.
  struct Specific {
    // Kept const as pthread_setspecific receives it; the const is cast away when the value is
    // handed back or passed to a destructor.
    const void* value;
    unsigned generation;
  } specifics[PTHREAD_KEYS_MAX];
};

// The record of thread number 1, which pthread_create does not make. It is static, so pthread_self
// and the key functions have a record to use before any thread is created.
Control first_thread = {1, nullptr, nullptr, nullptr, false, false, false, 0, 0, 0, {}};
thread_local Control* self_control = &first_thread;

// One slot per pthread_key_t, which is simply the index into `keys`. The generation outlives
// deletion, as it is what tells an old thread's value from one set for the present key.
struct Key {
  bool in_use;
  void (*destructor)(void*);
  unsigned generation;  // how many times the key has been made
};
Key keys[PTHREAD_KEYS_MAX];

// Gives the word's previous value, which is how the callers learn whether they took a lock or
// whether anyone waits for it.
int exchange(int* word, int value) { return __atomic_exchange_n(word, value, __ATOMIC_ACQ_REL); }
// `expected` is a copy, so the value that the builtin writes back on failure is lost, and callers
// learn only yes or no. The exchange is the strong form: it fails only when the word really
// differs, so a trylock does not report a free lock as busy.
bool compare_and_swap(int* word, int expected, int desired) {
  return __atomic_compare_exchange_n(word, &expected, desired, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

// Each key's destructor runs for a value that is not null, as long as destructors set new values.
void run_key_destructors(Control* self) {
  // A destructor may set values again, for its own key or another, so the whole table is walked
  // again after any round that ran one. The limit on rounds ends the loop even when destructors
  // set new values each time.
  for (int round = 0; round < PTHREAD_DESTRUCTOR_ITERATIONS; ++round) {
    bool any = false;
    for (unsigned key = 0; key < PTHREAD_KEYS_MAX; ++key) {
      Control::Specific& specific = self->specifics[key];
      void* value = const_cast<void*>(specific.value);
      // A value left from an earlier make of the key is skipped: the present destructor was not
      // registered for it.
      if (!value || !keys[key].in_use || !keys[key].destructor || specific.generation != keys[key].generation)
        continue;
      // Cleared before the call, not after, so that a value which the destructor sets for the same
      // key survives and is seen in the next round.
      specific.value = nullptr;
      keys[key].destructor(value);
      any = true;
    }
    if (!any) return;
  }
}

// The one way out for a thread, whether its routine returns or it calls pthread_exit. Thread-local
// destructors run first, then those of the keys; the check for held mutexes comes after both, as
// either may still unlock one.
[[noreturn]] void end_thread(void* result) {
  Control* self = self_control;
  void* argument;
  while (__qx_destructor destructor = __qx_next_thread_destructor(&argument)) destructor(argument);
  run_key_destructors(self);
  if (self->locks_held) __qx_thread_misuse("a thread ends while it holds a mutex");
  // Stored before __qx_thread_exit, because pthread_join reads it from the record as soon as its
  // wait for this thread is over.
  self->result = result;
  self->ended = true;
  // A detached thread's record goes with it, in the same step.
  if (__qx_thread_exit()) exit(0);
  for (;;) sched_yield();  // never reached: the thread does not run again
}

// Runs on the new thread. `self_control` is thread-local and starts out pointing to first_thread,
// so it must be set before the routine can call anything that uses it, such as pthread_self or a
// mutex.
void start(void* argument) {
  Control* self = static_cast<Control*>(argument);
  self_control = self;
  end_thread(self->routine(self->argument));
}

// The deadline of a timed wait, checked as POSIX has it.
bool is_valid(const timespec* deadline) { return deadline->tv_nsec >= 0 && deadline->tv_nsec < 1000000000; }

// `holder` keeps the number of the thread that holds the lock, for a report of a deadlock.
int lock_word(int* word, clockid_t clock, const timespec* deadline, const char* what, const int* holder) {
  // A free lock is taken before the deadline is looked at, so a bad or past deadline matters only
  // when the thread would have to wait.
  if (compare_and_swap(word, 0, 1)) return 0;
  if (deadline && !is_valid(deadline)) return EINVAL;
  // Writing 2 both tries for the lock and tells the holder that someone waits. Say A holds it at
  // 1: B's exchange gives 1 and B sleeps; A's unlock finds 2 and wakes B, whose next exchange
  // gives 0. B now holds it at 2, so if C sleeps too, B's unlock wakes C. With 1 there, C would be
  // left asleep. The price is at times a wake with nobody waiting, as after a timeout.
  while (exchange(word, 2) != 0) {
    if (__qx_futex_wait(word, 2, clock, deadline, what, holder) == kFutexTimedOut) return ETIMEDOUT;
  }
  return 0;
}

void unlock_word(int* word) {
  // The word is freed before the wake, so that the woken thread can take it. A previous value of 1
  // means that nobody announced a wait, and the call to the simulator is saved.
  if (exchange(word, 0) == 2) __qx_futex_wake(word, 1);
}

int lock_mutex(pthread_mutex_t* mutex, clockid_t clock, const timespec* deadline) {
  const int self = __qx_thread_number();
  // A thread stores only its own number as owner and clears it before it frees the word, so a
  // match means that this thread is the holder.
  if (mutex->__lock && mutex->__owner == self) {
    if (mutex->__kind == PTHREAD_MUTEX_RECURSIVE) return ++mutex->__count, 0;
    if (mutex->__kind == PTHREAD_MUTEX_ERRORCHECK) return EDEADLK;
  }
  // A normal mutex locked again by its holder comes here as well and waits on itself; the owner
  // passed along lets the simulator name the thread in its report.
  if (int failure = lock_word(&mutex->__lock, clock, deadline, "mutex", &mutex->__owner)) return failure;
  mutex->__owner = self;
  mutex->__count = 1;
  ++self_control->locks_held;
  return 0;
}

int wait_for(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, const timespec* deadline) {
  // Checked while the mutex is still held, so that on EINVAL the caller keeps it as it was.
  if (deadline && !is_valid(deadline)) return EINVAL;
  if (mutex->__owner != int(__qx_thread_number()) || !mutex->__lock) {
    __qx_thread_misuse("a condition variable is waited on with a mutex that the thread does not hold");
    return EPERM;
  }
  // Read before the mutex is released. A signal sent between the release and the wait changes the
  // sequence, so the wait is given a value that no longer matches and does not sleep through that
  // signal.
  const int sequence = __atomic_load_n(&condition->__sequence, __ATOMIC_ACQUIRE);
  // A recursive mutex is given up entirely, however deep it is held: a count of 3 is kept here,
  // one unlock frees the word, and 3 is put back afterwards.
  const int count = mutex->__count;
  mutex->__owner = 0;
  --self_control->locks_held;
  unlock_word(&mutex->__lock);
  // Only this sleep has the deadline. The mutex is taken back without one, so the caller holds it
  // on return after a timeout too.
  const bool timed_out =
      __qx_futex_wait(&condition->__sequence, sequence, clock, deadline, "condition variable", nullptr) ==
      kFutexTimedOut;
  // Taken back as though others wait for it too, since a woken waiter does not know.
  while (exchange(&mutex->__lock, 2) != 0)
    __qx_futex_wait(&mutex->__lock, 2, CLOCK_MONOTONIC, nullptr, "mutex", &mutex->__owner);
  mutex->__owner = __qx_thread_number();
  mutex->__count = count;
  ++self_control->locks_held;
  return timed_out ? ETIMEDOUT : 0;
}

// The guard protects only the counts and is not held while the caller reads. New readers wait for
// waiting writers as well as for an active one, so that a steady stream of readers cannot keep a
// writer out. With `once` it gives EBUSY in either case instead of waiting.
int lock_for_reading(pthread_rwlock_t* lock, const timespec* deadline, bool once) {
  pthread_mutex_lock(&lock->__guard);
  int result = 0;
  while (lock->__writer || lock->__waiting_writers) {
    if (once) {
      result = EBUSY;
      break;
    }
    if ((result = wait_for(&lock->__changed, &lock->__guard, CLOCK_REALTIME, deadline))) break;
  }
  if (!result) ++lock->__readers;
  pthread_mutex_unlock(&lock->__guard);
  return result;
}

int lock_for_writing(pthread_rwlock_t* lock, const timespec* deadline, bool once) {
  pthread_mutex_lock(&lock->__guard);
  int result = 0;
  // Announced before the first look, so that readers arriving while this thread sleeps are held
  // back. wait_for gives up the guard, and that is when others see the count.
  ++lock->__waiting_writers;
  while (lock->__writer || lock->__readers) {
    if (once) {
      result = EBUSY;
      break;
    }
    if ((result = wait_for(&lock->__changed, &lock->__guard, CLOCK_REALTIME, deadline))) break;
  }
  // Taken off on each way out of the loop, with the lock or without it; a count left behind would
  // shut out readers for good.
  --lock->__waiting_writers;
  if (!result) lock->__writer = __qx_thread_number();
  // Readers held back by this writer's wait may go on, if it gave up.
  if (result) pthread_cond_broadcast(&lock->__changed);
  pthread_mutex_unlock(&lock->__guard);
  return result;
}

// A thread that is gone has no record to read: the simulator says how it went.
bool is_gone(pthread_t thread, const char* joined, const char* detached) {
  // Asks by the address alone, before anything is read through it, since the record may already
  // have been freed. Callers must do this before they use the pointer as a Control.
  switch (__qx_thread_record(reinterpret_cast<const void*>(thread))) {
    case kRecordJoined: __qx_thread_misuse(joined); return true;
    case kRecordDetached: __qx_thread_misuse(detached); return true;
  }
  return false;
}

}  // namespace

extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument) {
  // The zeroes matter: the flags and the count of locks start clear, and each specific has
  // generation 0, which matches no key, as a key's first generation is 1.
  Control* control = static_cast<Control*>(calloc(1, sizeof(Control)));
  if (!control) return EAGAIN;
  control->routine = routine;
  control->argument = argument;
  control->detached = attributes && attributes->__detached;
  // The number is set before the thread can run: a seeded run may start it at once.
  control->number = ~0u;
  // The simulator reports failure through errno, but pthread functions return the error and leave
  // errno alone, so it is saved and put back.
  const int saved = errno;
  const unsigned number = __qx_thread_create(start, control, attributes ? attributes->__stack_size : 0, control);
  if (!number) {
    const int failure = errno;
    errno = saved;
    free(control);
    return failure;
  }
  control->number = number;
  *thread = reinterpret_cast<pthread_t>(control);
  // Once detached, the thread may end and its record go at any time.
  if (control->detached) __qx_thread_detach(number);
  return 0;
}

int pthread_join(pthread_t thread, void** result) {
  if (is_gone(thread, "pthread_join of a thread that has already been joined", "pthread_join of a detached thread"))
    return EINVAL;
  Control* control = reinterpret_cast<Control*>(thread);
  // The record is still there here: a detached thread that has not ended yet, or one that another
  // join is waiting for.
  if (control->detached) {
    __qx_thread_misuse("pthread_join of a detached thread");
    return EINVAL;
  }
  if (control->joined) {
    __qx_thread_misuse("pthread_join of a thread that has already been joined");
    return EINVAL;
  }
  if (control == self_control) return EDEADLK;
  // Marked first, so that another join while this one waits is seen as one.
  control->joined = true;
  if (int failure = __qx_thread_join(control->number)) {
    // The thread was not joined after all, so a later join or detach must not be refused.
    control->joined = false;
    return failure;
  }
  // The result is copied out before the release, after which the record is no longer this
  // function's to read.
  if (result) *result = control->result;
  __qx_thread_release(control->number);
  return 0;
}

int pthread_detach(pthread_t thread) {
  if (is_gone(thread, "pthread_detach of a thread that has been joined",
              "pthread_detach of a thread that is already detached"))
    return EINVAL;
  Control* control = reinterpret_cast<Control*>(thread);
  if (control->detached || control->joined) {
    __qx_thread_misuse(control->joined ? "pthread_detach of a thread that has been joined"
                                       : "pthread_detach of a thread that is already detached");
    return EINVAL;
  }
  // Set before the call, since the record of a thread that has already ended may go with it.
  control->detached = true;
  __qx_thread_detach(control->number);
  return 0;
}

void pthread_exit(void* result) { end_thread(result); }

pthread_t pthread_self(void) { return reinterpret_cast<pthread_t>(self_control); }
int pthread_equal(pthread_t a, pthread_t b) { return a == b; }

// 0 before the first call, 1 while it runs, 2 after; later callers wait for the first.
int pthread_once(pthread_once_t* once, void (*routine)(void)) {
  if (__atomic_load_n(once, __ATOMIC_ACQUIRE) == 2) return 0;
  // One caller alone moves the word from 0 to 1 and runs the routine. The others fall through to
  // the loop below, which looks at the word again after each wake.
  if (compare_and_swap(once, 0, 1)) {
    routine();
    // The release pairs with the acquiring loads, so that whoever sees 2 also sees everything the
    // routine wrote. It must come before the wake, or the woken threads would find 1 and sleep
    // again.
    __atomic_store_n(once, 2, __ATOMIC_RELEASE);
    __qx_futex_wake(once, ~0u);
    return 0;
  }
  while (__atomic_load_n(once, __ATOMIC_ACQUIRE) == 1) __qx_futex_wait(once, 1, CLOCK_MONOTONIC, nullptr, "pthread_once", nullptr);
  return 0;
}

int pthread_attr_init(pthread_attr_t* attributes) {
  *attributes = {PTHREAD_CREATE_JOINABLE, 0};
  return 0;
}
int pthread_attr_destroy(pthread_attr_t*) { return 0; }
int pthread_attr_setdetachstate(pthread_attr_t* attributes, int state) {
  if (state != PTHREAD_CREATE_JOINABLE && state != PTHREAD_CREATE_DETACHED) return EINVAL;
  attributes->__detached = state;
  return 0;
}
int pthread_attr_getdetachstate(const pthread_attr_t* attributes, int* state) {
  *state = attributes->__detached;
  return 0;
}
int pthread_attr_setstacksize(pthread_attr_t* attributes, size_t size) {
  if (size < PTHREAD_STACK_MIN) return EINVAL;
  attributes->__stack_size = size;
  return 0;
}
// A size of 0 means that none was set, and is reported as 2 << 20, which is 2 MiB.
int pthread_attr_getstacksize(const pthread_attr_t* attributes, size_t* size) {
  *size = attributes->__stack_size ? attributes->__stack_size : 2 << 20;
  return 0;
}

int pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
  for (unsigned k = 0; k < PTHREAD_KEYS_MAX; ++k) {
    if (keys[k].in_use) continue;
    // Takes the lowest free slot and raises its generation. If key 3 is made (1), set in some
    // thread, deleted and made again (2), that thread's value still carries 1, and
    // pthread_getspecific gives null for it.
    keys[k] = {true, destructor, keys[k].generation + 1};
    *key = k;
    return 0;
  }
  return EAGAIN;
}
int pthread_key_delete(pthread_key_t key) {
  if (key >= PTHREAD_KEYS_MAX || !keys[key].in_use) return EINVAL;
  // The generation is kept, not reset, or the next make of this key would match old values. No
  // destructor runs: values still set are the program's to clean up.
  keys[key] = {false, nullptr, keys[key].generation};
  return 0;
}
int pthread_setspecific(pthread_key_t key, const void* value) {
  if (key >= PTHREAD_KEYS_MAX || !keys[key].in_use) return EINVAL;
  self_control->specifics[key] = {value, keys[key].generation};
  return 0;
}
void* pthread_getspecific(pthread_key_t key) {
  if (key >= PTHREAD_KEYS_MAX || !keys[key].in_use) return nullptr;
  const Control::Specific& specific = self_control->specifics[key];
  return specific.generation == keys[key].generation ? const_cast<void*>(specific.value) : nullptr;
}

int pthread_mutexattr_init(pthread_mutexattr_t* attributes) {
  attributes->__kind = PTHREAD_MUTEX_DEFAULT;
  return 0;
}
int pthread_mutexattr_destroy(pthread_mutexattr_t*) { return 0; }
int pthread_mutexattr_settype(pthread_mutexattr_t* attributes, int kind) {
  // Relies on the kinds being consecutive numbers, with the normal one lowest and the
  // error-checking one highest.
  if (kind < PTHREAD_MUTEX_NORMAL || kind > PTHREAD_MUTEX_ERRORCHECK) return EINVAL;
  attributes->__kind = kind;
  return 0;
}
int pthread_mutexattr_gettype(const pthread_mutexattr_t* attributes, int* kind) {
  *kind = attributes->__kind;
  return 0;
}

int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes) {
  *mutex = {0, attributes ? attributes->__kind : PTHREAD_MUTEX_DEFAULT, 0, 0};
  return 0;
}
int pthread_mutex_destroy(pthread_mutex_t* mutex) { return mutex->__lock ? EBUSY : 0; }
int pthread_mutex_lock(pthread_mutex_t* mutex) { return lock_mutex(mutex, CLOCK_REALTIME, nullptr); }
int pthread_mutex_timedlock(pthread_mutex_t* mutex, const timespec* deadline) {
  return lock_mutex(mutex, CLOCK_REALTIME, deadline);
}
int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const timespec* deadline) {
  if (clock != CLOCK_REALTIME && clock != CLOCK_MONOTONIC) return EINVAL;
  return lock_mutex(mutex, clock, deadline);
}
int pthread_mutex_trylock(pthread_mutex_t* mutex) {
  const int self = __qx_thread_number();
  // Only a recursive mutex gets special treatment here. An error-checking one that the caller
  // already holds gives EBUSY from the exchange below, not the EDEADLK of pthread_mutex_lock.
  if (mutex->__lock && mutex->__owner == self && mutex->__kind == PTHREAD_MUTEX_RECURSIVE) return ++mutex->__count, 0;
  if (!compare_and_swap(&mutex->__lock, 0, 1)) return EBUSY;
  mutex->__owner = self;
  mutex->__count = 1;
  ++self_control->locks_held;
  return 0;
}
int pthread_mutex_unlock(pthread_mutex_t* mutex) {
  if (!mutex->__lock || mutex->__owner != int(__qx_thread_number())) {
    // The other kinds promise an error for a wrong unlock, so the program may be asking on
    // purpose; for a normal mutex it is reported as misuse.
    if (mutex->__kind != PTHREAD_MUTEX_NORMAL) return EPERM;
    __qx_thread_misuse(mutex->__lock ? "a mutex is unlocked by a thread that does not hold it"
                                     : "a mutex is unlocked that is not locked");
    return EPERM;
  }
  if (--mutex->__count) return 0;
  // Cleared while the word is still held. After the release another thread may already have stored
  // its number, and clearing it then would wipe that out.
  mutex->__owner = 0;
  --self_control->locks_held;
  unlock_word(&mutex->__lock);
  return 0;
}

int pthread_condattr_init(pthread_condattr_t* attributes) {
  attributes->__clock = CLOCK_REALTIME;
  return 0;
}
int pthread_condattr_destroy(pthread_condattr_t*) { return 0; }
int pthread_condattr_setclock(pthread_condattr_t* attributes, clockid_t clock) {
  if (clock != CLOCK_REALTIME && clock != CLOCK_MONOTONIC) return EINVAL;
  attributes->__clock = clock;
  return 0;
}
int pthread_condattr_getclock(const pthread_condattr_t* attributes, clockid_t* clock) {
  *clock = attributes->__clock;
  return 0;
}
int pthread_cond_init(pthread_cond_t* condition, const pthread_condattr_t* attributes) {
  *condition = {0, attributes ? attributes->__clock : CLOCK_REALTIME};
  return 0;
}
int pthread_cond_destroy(pthread_cond_t*) { return 0; }
int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
  return wait_for(condition, mutex, CLOCK_REALTIME, nullptr);
}
int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* deadline) {
  // The clock chosen when the condition was made decides how the deadline is read;
  // pthread_cond_clockwait takes the clock from its caller instead.
  return wait_for(condition, mutex, condition->__clock, deadline);
}
int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                           const timespec* deadline) {
  if (clock != CLOCK_REALTIME && clock != CLOCK_MONOTONIC) return EINVAL;
  return wait_for(condition, mutex, clock, deadline);
}
int pthread_cond_signal(pthread_cond_t* condition) {
  // Raised before the wake, so that a thread which has read the old sequence but does not sleep
  // yet finds it changed. Signals are not stored: a thread that begins to wait later reads the new
  // number and sleeps.
  __atomic_add_fetch(&condition->__sequence, 1, __ATOMIC_ACQ_REL);
  __qx_futex_wake(&condition->__sequence, 1);
  return 0;
}
int pthread_cond_broadcast(pthread_cond_t* condition) {
  __atomic_add_fetch(&condition->__sequence, 1, __ATOMIC_ACQ_REL);
  __qx_futex_wake(&condition->__sequence, ~0u);
  return 0;
}

int pthread_rwlock_init(pthread_rwlock_t* lock, const pthread_rwlockattr_t*) {
  *lock = PTHREAD_RWLOCK_INITIALIZER;
  return 0;
}
int pthread_rwlock_destroy(pthread_rwlock_t* lock) { return lock->__readers || lock->__writer ? EBUSY : 0; }
int pthread_rwlock_rdlock(pthread_rwlock_t* lock) { return lock_for_reading(lock, nullptr, false); }
int pthread_rwlock_tryrdlock(pthread_rwlock_t* lock) { return lock_for_reading(lock, nullptr, true); }
int pthread_rwlock_timedrdlock(pthread_rwlock_t* lock, const timespec* deadline) {
  return lock_for_reading(lock, deadline, false);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* lock) { return lock_for_writing(lock, nullptr, false); }
int pthread_rwlock_trywrlock(pthread_rwlock_t* lock) { return lock_for_writing(lock, nullptr, true); }
int pthread_rwlock_timedwrlock(pthread_rwlock_t* lock, const timespec* deadline) {
  return lock_for_writing(lock, deadline, false);
}
int pthread_rwlock_unlock(pthread_rwlock_t* lock) {
  pthread_mutex_lock(&lock->__guard);
  int result = 0;
  // A writer is known by its number, but readers are only counted, so a read hold is given back by
  // lowering the count.
  if (lock->__writer == int(__qx_thread_number()))
    lock->__writer = 0;
  else if (lock->__readers && !lock->__writer)
    --lock->__readers;
  else {
    __qx_thread_misuse("a read-write lock is unlocked by a thread that does not hold it");
    result = EPERM;
  }
  // Readers and writers sleep on the same condition, so all are woken and each looks again. A
  // single wake could go to a reader that must still stand back for a waiting writer.
  pthread_cond_broadcast(&lock->__changed);
  pthread_mutex_unlock(&lock->__guard);
  return result;
}

int pthread_barrier_init(pthread_barrier_t* barrier, const pthread_barrierattr_t*, unsigned count) {
  if (count == 0) return EINVAL;
  *barrier = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, count, 0, 0};
  return 0;
}
int pthread_barrier_destroy(pthread_barrier_t* barrier) { return barrier->__arrived ? EBUSY : 0; }
// The last to arrive begins the next round and is the serial thread.
int pthread_barrier_wait(pthread_barrier_t* barrier) {
  pthread_mutex_lock(&barrier->__guard);
  // Waiters watch the round, not the number arrived, which may be counting the next round by the
  // time they wake. With a count of 3, two threads sleep on round 0; the third resets the
  // arrivals, makes it round 1 and wakes them.
  const unsigned round = barrier->__round;
  int result = 0;
  if (++barrier->__arrived == barrier->__count) {
    barrier->__arrived = 0;
    ++barrier->__round;
    pthread_cond_broadcast(&barrier->__changed);
    result = PTHREAD_BARRIER_SERIAL_THREAD;
  } else {
    while (round == barrier->__round) wait_for(&barrier->__changed, &barrier->__guard, CLOCK_REALTIME, nullptr);
  }
  pthread_mutex_unlock(&barrier->__guard);
  return result;
}

int pthread_spin_init(pthread_spinlock_t* lock, int) {
  *lock = 0;
  return 0;
}
int pthread_spin_destroy(pthread_spinlock_t*) { return 0; }
int pthread_spin_lock(pthread_spinlock_t* lock) {
  // The exchange takes the lock when it gives 0. Until then the inner loop only reads, and tries
  // the exchange again once the lock looks free.
  while (exchange(lock, 1)) {
    while (__atomic_load_n(lock, __ATOMIC_RELAXED)) {
    }
  }
  return 0;
}
int pthread_spin_trylock(pthread_spinlock_t* lock) { return exchange(lock, 1) ? EBUSY : 0; }
int pthread_spin_unlock(pthread_spinlock_t* lock) {
  __atomic_store_n(lock, 0, __ATOMIC_RELEASE);
  return 0;
}

// Cancellation is refused, so the state and type set below are only remembered and handed back as
// the old values.
int pthread_cancel(pthread_t) { return ENOTSUP; }
int pthread_setcancelstate(int state, int* old) {
  if (state != PTHREAD_CANCEL_ENABLE && state != PTHREAD_CANCEL_DISABLE) return EINVAL;
  if (old) *old = self_control->cancel_state;
  self_control->cancel_state = state;
  return 0;
}
int pthread_setcanceltype(int type, int* old) {
  if (type != PTHREAD_CANCEL_DEFERRED && type != PTHREAD_CANCEL_ASYNCHRONOUS) return EINVAL;
  if (old) *old = self_control->cancel_type;
  self_control->cancel_type = type;
  return 0;
}
void pthread_testcancel(void) {}

int pthread_sigmask(int how, const sigset_t* set, sigset_t* old) {
  // sigprocmask reports through errno; here the error is returned and the caller's errno is put
  // back.
  const int saved = errno;
  if (sigprocmask(how, set, old) == 0) return 0;
  const int failure = errno;
  errno = saved;
  return failure;
}

}  // extern "C"

// A signal for another thread waits with it until it runs, which is when its handler runs; the running thread's own
// is raised at once.
extern "C" int pthread_kill(unsigned long thread, int number) {
  // Comes before any read through the pointer, as the record of a thread that is gone may have
  // been freed.
  if (__qx_thread_record(reinterpret_cast<const void*>(thread)) != kRecordLive) return ESRCH;
  Control* control = reinterpret_cast<Control*>(thread);
  if (control->ended) return ESRCH;
  // Number 0 sends nothing and only tells whether the thread is still there.
  if (number == 0) return 0;
  if (control != self_control) return __qx_signal_thread(control->number, number, __qx_interrupt_return);
  const int saved = errno;
  if (raise(number) == 0) return 0;
  const int failure = errno;
  errno = saved;
  return failure;
}
