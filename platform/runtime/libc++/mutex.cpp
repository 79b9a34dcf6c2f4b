// The mutexes, condition variables and call_once of <mutex>, and the waits of atomics, for one thread, over the flags of
// <__external_threading>.
// A lock that can never be had, because the thread itself holds it, throws resource_deadlock_would_occur rather than
// wait for ever; a timed lock of a held mutex waits out its time and fails, as nothing can unlock it meanwhile.

#include <atomic>
#include <mutex>

_LIBCPP_BEGIN_NAMESPACE_STD

namespace {

// The states of a once_flag, which <mutex> reads: never run, running, and done.
constexpr once_flag::_State_type kNotRun = 0;
constexpr once_flag::_State_type kRunning = 1;
constexpr once_flag::_State_type kDone = ~once_flag::_State_type(0);

}  // namespace

mutex::~mutex() noexcept = default;

void mutex::lock() {
  if (int failure = __libcpp_mutex_lock(&__m_)) __throw_system_error(failure, "mutex lock failed");
}

bool mutex::try_lock() noexcept { return __libcpp_mutex_trylock(&__m_); }

void mutex::unlock() noexcept { __libcpp_mutex_unlock(&__m_); }

recursive_mutex::recursive_mutex() { __libcpp_recursive_mutex_init(&__m_); }

recursive_mutex::~recursive_mutex() { __libcpp_recursive_mutex_destroy(&__m_); }

void recursive_mutex::lock() { __libcpp_recursive_mutex_lock(&__m_); }

bool recursive_mutex::try_lock() noexcept { return __libcpp_recursive_mutex_trylock(&__m_); }

void recursive_mutex::unlock() noexcept { __libcpp_recursive_mutex_unlock(&__m_); }

timed_mutex::timed_mutex() : __locked_(false) {}

timed_mutex::~timed_mutex() = default;

void timed_mutex::lock() {
  if (__locked_) __throw_system_error(EDEADLK, "timed_mutex lock failed");
  __locked_ = true;
}

bool timed_mutex::try_lock() noexcept {
  if (__locked_) return false;
  __locked_ = true;
  return true;
}

void timed_mutex::unlock() noexcept { __locked_ = false; }

// The one thread owns every lock of a recursive mutex.
recursive_timed_mutex::recursive_timed_mutex() : __count_(0) {}

recursive_timed_mutex::~recursive_timed_mutex() = default;

void recursive_timed_mutex::lock() {
  ++__count_;
  __id_ = this_thread::get_id();
}

bool recursive_timed_mutex::try_lock() noexcept {
  lock();
  return true;
}

void recursive_timed_mutex::unlock() noexcept {
  if (__count_ > 0 && --__count_ == 0) __id_.__reset();
}

condition_variable::~condition_variable() { __libcpp_condvar_destroy(&__cv_); }

void condition_variable::notify_one() noexcept {}

void condition_variable::notify_all() noexcept {}

void condition_variable::wait(unique_lock<mutex>& lock) noexcept {
  if (!lock.owns_lock()) __throw_system_error(EPERM, "condition_variable::wait: mutex not locked");
  __libcpp_condvar_wait(&__cv_, lock.mutex()->native_handle());
}

void condition_variable::__do_timed_wait(unique_lock<mutex>& lock,
                                         chrono::time_point<chrono::system_clock, chrono::nanoseconds> until) noexcept {
  if (!lock.owns_lock()) __throw_system_error(EPERM, "condition_variable::timed wait: mutex not locked");
  chrono::nanoseconds since_epoch = until.time_since_epoch();
  chrono::seconds whole = chrono::duration_cast<chrono::seconds>(since_epoch);
  __libcpp_timespec_t when = {static_cast<time_t>(whole.count()), static_cast<long>((since_epoch - whole).count())};
  __libcpp_condvar_timedwait(&__cv_, lock.mutex()->native_handle(), &when);
}

// A routine that throws leaves the flag as it found it, so that a later call runs it again; one that calls call_once
// on its own flag would wait for itself.
void __call_once(volatile once_flag::_State_type& flag, void* argument, void (*routine)(void*)) {
  if (flag == kRunning) __throw_system_error(EDEADLK, "call_once called again by its own routine");
  if (flag != kNotRun) return;
  flag = kRunning;
#ifndef _LIBCPP_NO_EXCEPTIONS
  try {
#endif
    routine(argument);
    flag = kDone;
#ifndef _LIBCPP_NO_EXCEPTIONS
  } catch (...) {
    flag = kNotRun;
    throw;
  }
#endif
}

// No other thread can change an atomic or notify its waiters, so a wait returns at once, as a wake-up that nothing
// sent, and the caller, seeing the value unchanged, waits again: for a change that nothing can make, for ever.
void __cxx_atomic_notify_one(void const volatile*) {}
void __cxx_atomic_notify_all(void const volatile*) {}
__cxx_contention_t __libcpp_atomic_monitor(void const volatile*) { return 0; }
void __libcpp_atomic_wait(void const volatile*, __cxx_contention_t) {}
void __cxx_atomic_notify_one(__cxx_atomic_contention_t const volatile*) {}
void __cxx_atomic_notify_all(__cxx_atomic_contention_t const volatile*) {}
__cxx_contention_t __libcpp_atomic_monitor(__cxx_atomic_contention_t const volatile*) { return 0; }
void __libcpp_atomic_wait(__cxx_atomic_contention_t const volatile*, __cxx_contention_t) {}

_LIBCPP_END_NAMESPACE_STD
