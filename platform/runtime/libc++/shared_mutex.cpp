// <shared_mutex>: a writer sets the top bit of the state and waits at the second gate for the readers, counted in the
// other bits, to leave; readers wait at the first gate while a writer is in or the count is full.

#include <shared_mutex>

_LIBCPP_BEGIN_NAMESPACE_STD

__shared_mutex_base::__shared_mutex_base() : __state_(0) {}

void __shared_mutex_base::lock() {
  unique_lock<mutex> guard(__mut_);
  while (__state_ & __write_entered_) __gate1_.wait(guard);
  __state_ |= __write_entered_;
  while (__state_ & __n_readers_) __gate2_.wait(guard);
}

bool __shared_mutex_base::try_lock() {
  unique_lock<mutex> guard(__mut_);
  if (__state_ != 0) return false;
  __state_ = __write_entered_;
  return true;
}

void __shared_mutex_base::unlock() {
  lock_guard<mutex> guard(__mut_);
  __state_ = 0;
  __gate1_.notify_all();
}

void __shared_mutex_base::lock_shared() {
  unique_lock<mutex> guard(__mut_);
  while ((__state_ & __write_entered_) || (__state_ & __n_readers_) == __n_readers_) __gate1_.wait(guard);
  ++__state_;
}

bool __shared_mutex_base::try_lock_shared() {
  unique_lock<mutex> guard(__mut_);
  if ((__state_ & __write_entered_) || (__state_ & __n_readers_) == __n_readers_) return false;
  ++__state_;
  return true;
}

// The last reader to leave lets a waiting writer in; any reader leaving makes room under a full count.
void __shared_mutex_base::unlock_shared() {
  lock_guard<mutex> guard(__mut_);
  const unsigned readers = (__state_ & __n_readers_) - 1;
  __state_ = (__state_ & ~__n_readers_) | readers;
  if (__state_ & __write_entered_) {
    if (readers == 0) __gate2_.notify_one();
  } else if (readers == __n_readers_ - 1) {
    __gate1_.notify_one();
  }
}

shared_timed_mutex::shared_timed_mutex() : __base() {}
void shared_timed_mutex::lock() { __base.lock(); }
bool shared_timed_mutex::try_lock() { return __base.try_lock(); }
void shared_timed_mutex::unlock() { __base.unlock(); }
void shared_timed_mutex::lock_shared() { __base.lock_shared(); }
bool shared_timed_mutex::try_lock_shared() { return __base.try_lock_shared(); }
void shared_timed_mutex::unlock_shared() { __base.unlock_shared(); }

_LIBCPP_END_NAMESPACE_STD
