// The shared state of <future> that does not depend on the value's type, future<void>, promise<void> and
// shared_future<void>, and the error category of future_errc.

#include <future>
#include <string>

// Implements the hand-over from a promise to its futures through one reference-counted
// __assoc_sub_state. The promise stores a value or an exception under the state's mutex and wakes
// the waiters, while a future blocks on the condition variable until the ready bit is set. Having
// a result and being ready are separate: the thread-exit setters store the result at once but
// leave the state unready until the thread ends. Promise and futures each hold a reference, and
// the last release deletes the state.
_LIBCPP_BEGIN_NAMESPACE_STD

namespace {

class future_error_category : public error_category {
 public:
  const char* name() const noexcept override { return "future"; }
  string message(int value) const override {
    switch (static_cast<future_errc>(value)) {
      case future_errc::broken_promise: return "the promise was destroyed before it gave a value or an exception";
      case future_errc::future_already_retrieved: return "the future of this state has been retrieved before";
      case future_errc::promise_already_satisfied: return "the promise already has a value or an exception";
      case future_errc::no_state: return "the object has no shared state";
    }
    // An error_code can carry any int, so values outside the enumeration end up here.
    return "unknown future error";
  }
};

}  // namespace

const error_category& future_category() noexcept {
  // Error categories compare by address, so every caller must get this one object.
  static future_error_category category;
  return category;
}

future_error::future_error(error_code code) : logic_error(code.message()), __ec_(code) {}

future_error::~future_error() noexcept = default;

void __assoc_sub_state::__on_zero_shared() noexcept { delete this; }

void __assoc_sub_state::set_value() {
  unique_lock<mutex> lock(__mut_);
  if (__has_value()) __throw_future_error(future_errc::promise_already_satisfied);
  __state_ |= __constructed | ready;
  __cv_.notify_all();
}

void __assoc_sub_state::set_value_at_thread_exit() {
  unique_lock<mutex> lock(__mut_);
  if (__has_value()) __throw_future_error(future_errc::promise_already_satisfied);
  // Without the ready bit waiters stay blocked, yet a second attempt to set a result already fails
  // the check above.
  __state_ |= __constructed;
  __thread_local_data()->__make_ready_at_thread_exit(this);
}

void __assoc_sub_state::set_exception(exception_ptr exception) {
  unique_lock<mutex> lock(__mut_);
  if (__has_value()) __throw_future_error(future_errc::promise_already_satisfied);
  __exception_ = exception;
  __state_ |= ready;
  __cv_.notify_all();
}

void __assoc_sub_state::set_exception_at_thread_exit(exception_ptr exception) {
  unique_lock<mutex> lock(__mut_);
  if (__has_value()) __throw_future_error(future_errc::promise_already_satisfied);
  __exception_ = exception;
  __thread_local_data()->__make_ready_at_thread_exit(this);
}

// Second half of the thread-exit setters; the result is already stored, so there is no check for
// an earlier one.
void __assoc_sub_state::__make_ready() {
  unique_lock<mutex> lock(__mut_);
  __state_ |= ready;
  __cv_.notify_all();
}

void __assoc_sub_state::copy() {
  unique_lock<mutex> lock(__mut_);
  __sub_wait(lock);
  // The exception stays in the state, so each later call rethrows it too.
  if (__exception_ != nullptr) rethrow_exception(__exception_);
}

void __assoc_sub_state::wait() {
  unique_lock<mutex> lock(__mut_);
  __sub_wait(lock);
}

// A deferred function runs in the first thread that waits for its result.
void __assoc_sub_state::__sub_wait(unique_lock<mutex>& lock) {
  if (__is_ready()) return;
  if (__state_ & deferred) {
    // Cleared while the lock is still held, so that a second waiter doesn't run the function again
    // but waits for ready.
    __state_ &= ~deferred;
    // Storing the function's result locks this same mutex, which would deadlock if it were still
    // held here.
    lock.unlock();
    __execute();
    return;
  }
  while (!__is_ready()) __cv_.wait(lock);
}

// The base state has no function to run; a deferred state overrides this.
void __assoc_sub_state::__execute() { __throw_future_error(future_errc::no_state); }

future<void>::future(__assoc_sub_state* state) : __state_(state) { __state_->__attach_future(); }

future<void>::~future() {
  if (__state_) __state_->__release_shared();
}

void future<void>::get() {
  // Takes over the future's reference, so it is released even when copy() throws; __state_ is
  // nulled so that the destructor doesn't release it again.
  unique_ptr<__shared_count, __release_shared_count> hold(__state_);
  __assoc_sub_state* state = __state_;
  __state_ = nullptr;
  state->copy();
}

promise<void>::promise() : __state_(new __assoc_sub_state) {}

promise<void>::~promise() {
  if (!__state_) return;
#ifndef _LIBCPP_NO_EXCEPTIONS
  // A count above 1 means that someone besides this promise holds the state and could wait
  // forever.
  if (!__state_->__has_value() && __state_->use_count() > 1)
    __state_->set_exception(make_exception_ptr(future_error(make_error_code(future_errc::broken_promise))));
#endif
  __state_->__release_shared();
}

future<void> promise<void>::get_future() {
  if (!__state_) __throw_future_error(future_errc::no_state);
  return future<void>(__state_);
}

void promise<void>::set_value() {
  if (!__state_) __throw_future_error(future_errc::no_state);
  __state_->set_value();
}

void promise<void>::set_exception(exception_ptr exception) {
  if (!__state_) __throw_future_error(future_errc::no_state);
  __state_->set_exception(exception);
}

void promise<void>::set_value_at_thread_exit() {
  if (!__state_) __throw_future_error(future_errc::no_state);
  __state_->set_value_at_thread_exit();
}

void promise<void>::set_exception_at_thread_exit(exception_ptr exception) {
  if (!__state_) __throw_future_error(future_errc::no_state);
  __state_->set_exception_at_thread_exit(exception);
}

shared_future<void>::~shared_future() {
  if (__state_) __state_->__release_shared();
}

shared_future<void>& shared_future<void>::operator=(const shared_future& other) {
  // Adding before releasing keeps self-assignment by a sole owner from deleting the state: its
  // owners go from one to two and back.
  if (other.__state_) other.__state_->__add_shared();
  if (__state_) __state_->__release_shared();
  __state_ = other.__state_;
  return *this;
}

_LIBCPP_END_NAMESPACE_STD
