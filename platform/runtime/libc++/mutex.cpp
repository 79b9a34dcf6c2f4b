// The mutexes, condition variables and call_once of <mutex>, over the C library's <pthread.h>, and the waits and
// notifications of atomics, over the simulator's wait and wake on a word of memory.

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "../libc/threads_support.h"

_LIBCPP_BEGIN_NAMESPACE_STD

namespace {

// The states of a once_flag, which <mutex> reads: never run, running, and done.
constexpr once_flag::_State_type kNotRun = 0;
constexpr once_flag::_State_type kRunning = 1;
constexpr once_flag::_State_type kDone = ~once_flag::_State_type(0);

// call_once's flags wait on one mutex and condition, as its routine may throw and another caller must then run it.
__libcpp_mutex_t once_mutex = _LIBCPP_MUTEX_INITIALIZER;
__libcpp_condvar_t once_changed = _LIBCPP_CONDVAR_INITIALIZER;

}  // namespace

mutex::~mutex() noexcept { __libcpp_mutex_destroy(&__m_); }

void mutex::lock() {
  if (int failure = __libcpp_mutex_lock(&__m_)) __throw_system_error(failure, "mutex lock failed");
}

bool mutex::try_lock() noexcept { return __libcpp_mutex_trylock(&__m_); }

void mutex::unlock() noexcept { __libcpp_mutex_unlock(&__m_); }

recursive_mutex::recursive_mutex() {
  if (int failure = __libcpp_recursive_mutex_init(&__m_))
    __throw_system_error(failure, "recursive_mutex constructor failed");
}

recursive_mutex::~recursive_mutex() { __libcpp_recursive_mutex_destroy(&__m_); }

void recursive_mutex::lock() {
  if (int failure = __libcpp_recursive_mutex_lock(&__m_)) __throw_system_error(failure, "recursive_mutex lock failed");
}

bool recursive_mutex::try_lock() noexcept { return __libcpp_recursive_mutex_trylock(&__m_); }

void recursive_mutex::unlock() noexcept { __libcpp_recursive_mutex_unlock(&__m_); }

timed_mutex::timed_mutex() : __locked_(false) {}

timed_mutex::~timed_mutex() { lock_guard<mutex> guard(__m_); }

void timed_mutex::lock() {
  unique_lock<mutex> guard(__m_);
  while (__locked_) __cv_.wait(guard);
  __locked_ = true;
}

bool timed_mutex::try_lock() noexcept {
  unique_lock<mutex> guard(__m_, try_to_lock);
  if (guard.owns_lock() && !__locked_) {
    __locked_ = true;
    return true;
  }
  return false;
}

void timed_mutex::unlock() noexcept {
  lock_guard<mutex> guard(__m_);
  __locked_ = false;
  __cv_.notify_one();
}

recursive_timed_mutex::recursive_timed_mutex() : __count_(0) {}

recursive_timed_mutex::~recursive_timed_mutex() { lock_guard<mutex> guard(__m_); }

void recursive_timed_mutex::lock() {
  __thread_id self = this_thread::get_id();
  unique_lock<mutex> guard(__m_);
  if (self == __id_) {
    if (__count_ == numeric_limits<size_t>::max()) __throw_system_error(EAGAIN, "recursive_timed_mutex lock limit reached");
    ++__count_;
    return;
  }
  while (__count_ != 0) __cv_.wait(guard);
  __count_ = 1;
  __id_ = self;
}

bool recursive_timed_mutex::try_lock() noexcept {
  __thread_id self = this_thread::get_id();
  unique_lock<mutex> guard(__m_, try_to_lock);
  if (guard.owns_lock() && (__count_ == 0 || self == __id_)) {
    if (__count_ == numeric_limits<size_t>::max()) return false;
    ++__count_;
    __id_ = self;
    return true;
  }
  return false;
}

void recursive_timed_mutex::unlock() noexcept {
  unique_lock<mutex> guard(__m_);
  if (--__count_ == 0) {
    __id_.__reset();
    guard.unlock();
    __cv_.notify_one();
  }
}

condition_variable::~condition_variable() { __libcpp_condvar_destroy(&__cv_); }

void condition_variable::notify_one() noexcept { __libcpp_condvar_signal(&__cv_); }

void condition_variable::notify_all() noexcept { __libcpp_condvar_broadcast(&__cv_); }

void condition_variable::wait(unique_lock<mutex>& lock) noexcept {
  if (!lock.owns_lock()) __throw_system_error(EPERM, "condition_variable::wait: mutex not locked");
  int failure = __libcpp_condvar_wait(&__cv_, lock.mutex()->native_handle());
  if (failure) __throw_system_error(failure, "condition_variable wait failed");
}

void condition_variable::__do_timed_wait(unique_lock<mutex>& lock,
                                         chrono::time_point<chrono::system_clock, chrono::nanoseconds> until) noexcept {
  if (!lock.owns_lock()) __throw_system_error(EPERM, "condition_variable::timed wait: mutex not locked");
  chrono::nanoseconds since_epoch = until.time_since_epoch();
  chrono::seconds whole = chrono::duration_cast<chrono::seconds>(since_epoch);
  __libcpp_timespec_t when = {static_cast<time_t>(whole.count()), static_cast<long>((since_epoch - whole).count())};
  int failure = __libcpp_condvar_timedwait(&__cv_, lock.mutex()->native_handle(), &when);
  if (failure && failure != ETIMEDOUT) __throw_system_error(failure, "condition_variable timed_wait failed");
}

// A routine that throws leaves the flag as it found it, so that a later call runs it again.
void __call_once(volatile once_flag::_State_type& flag, void* argument, void (*routine)(void*)) {
  __libcpp_mutex_lock(&once_mutex);
  while (flag == kRunning) __libcpp_condvar_wait(&once_changed, &once_mutex);
  if (flag != kNotRun) {
    __libcpp_mutex_unlock(&once_mutex);
    return;
  }
  flag = kRunning;
  __libcpp_mutex_unlock(&once_mutex);
#ifndef _LIBCPP_NO_EXCEPTIONS
  try {
#endif
    routine(argument);
    __libcpp_mutex_lock(&once_mutex);
    __atomic_store_n(&flag, kDone, __ATOMIC_RELEASE);
#ifndef _LIBCPP_NO_EXCEPTIONS
  } catch (...) {
    __libcpp_mutex_lock(&once_mutex);
    flag = kNotRun;
    __libcpp_mutex_unlock(&once_mutex);
    __libcpp_condvar_broadcast(&once_changed);
    throw;
  }
#endif
  __libcpp_mutex_unlock(&once_mutex);
  __libcpp_condvar_broadcast(&once_changed);
}

// An atomic's waiters wait on a count of notifications of its own, in a table by its address, so that an atomic of
// any size can be waited on: a wait reads the count before it checks the value, and sleeps only while the count has not
// changed since, so that no notification between the check and the sleep is lost.
namespace {

constexpr size_t kContentionSlots = 256;
int contention[kContentionSlots];

int* slot_of(void const volatile* address) {
  return &contention[(reinterpret_cast<uintptr_t>(address) >> 3) % kContentionSlots];
}

void notify(void const volatile* address) {
  int* slot = slot_of(address);
  __atomic_fetch_add(slot, 1, __ATOMIC_SEQ_CST);
  __qx_futex_wake(slot, ~0u);
}

}  // namespace

void __cxx_atomic_notify_one(void const volatile* address) { notify(address); }
void __cxx_atomic_notify_all(void const volatile* address) { notify(address); }
__cxx_contention_t __libcpp_atomic_monitor(void const volatile* address) {
  return __atomic_load_n(slot_of(address), __ATOMIC_SEQ_CST);
}
void __libcpp_atomic_wait(void const volatile* address, __cxx_contention_t monitor) {
  __qx_futex_wait(slot_of(address), static_cast<int>(monitor), CLOCK_MONOTONIC, nullptr, "atomic", nullptr);
}
void __cxx_atomic_notify_one(__cxx_atomic_contention_t const volatile* address) { notify(address); }
void __cxx_atomic_notify_all(__cxx_atomic_contention_t const volatile* address) { notify(address); }
__cxx_contention_t __libcpp_atomic_monitor(__cxx_atomic_contention_t const volatile* address) {
  return __libcpp_atomic_monitor(static_cast<void const volatile*>(address));
}
void __libcpp_atomic_wait(__cxx_atomic_contention_t const volatile* address, __cxx_contention_t monitor) {
  __libcpp_atomic_wait(static_cast<void const volatile*>(address), monitor);
}

_LIBCPP_END_NAMESPACE_STD
