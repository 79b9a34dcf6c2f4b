// std::thread's joining and detaching, this_thread::sleep_for, and what each thread keeps to do when it ends: the
// condition variables of notify_all_at_thread_exit and the states that the *_at_thread_exit setters make ready.

#include <future>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// Joins and detaches threads by one shared path, and keeps for a thread the work to be done as it
// ends. The calls for thread exit go through __thread_struct to its __thread_struct_imp, which
// only records them in two lists; the work itself is done by the destructor of that object.
_LIBCPP_BEGIN_NAMESPACE_STD

thread::~thread() {
  if (!__libcpp_thread_isnull(&__t_)) terminate();
}

namespace {

// Joins or detaches the thread, which then is no longer the object's.
void let_go(__libcpp_thread_t& thread, int (*operation)(__libcpp_thread_t*), const char* failed) {
  // A null handle never reaches operation and fails with EINVAL, so a second join() throws. When
  // operation itself fails, the handle is kept and the thread stays joinable.
  int failure = EINVAL;
  if (!__libcpp_thread_isnull(&thread)) {
    failure = operation(&thread);
    if (failure == 0) thread = _LIBCPP_NULL_THREAD;
  }
  if (failure) __throw_system_error(failure, failed);
}

}  // namespace

void thread::join() { let_go(__t_, __libcpp_thread_join, "thread::join failed"); }

void thread::detach() { let_go(__t_, __libcpp_thread_detach, "thread::detach failed"); }

unsigned thread::hardware_concurrency() noexcept {
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  return cores > 0 ? static_cast<unsigned>(cores) : 0;
}

namespace this_thread {

void sleep_for(const chrono::nanoseconds& duration) { __libcpp_thread_sleep_for(duration); }

}  // namespace this_thread

__thread_specific_ptr<__thread_struct>& __thread_local_data() {
  static __thread_specific_ptr<__thread_struct> data;
  return data;
}

class __thread_struct_imp {
 public:
  ~__thread_struct_imp() {
    for (auto& [condition, mutex] : notifications_) {
      // Unlocking first lets the woken waiters take the mutex at once.
      mutex->unlock();
      condition->notify_all();
    }
    for (__assoc_sub_state* state : states_) {
      // Ready comes before release, since giving up the last reference may destroy the state.
      state->__make_ready();
      state->__release_shared();
    }
  }

  void notify_all_at_thread_exit(condition_variable* condition, mutex* mutex) {
    notifications_.emplace_back(condition, mutex);
  }
  void make_ready_at_thread_exit(__assoc_sub_state* state) { states_.push_back(state); }

 private:
  vector<pair<condition_variable*, mutex*>> notifications_;
  vector<__assoc_sub_state*> states_;
};

void notify_all_at_thread_exit(condition_variable& condition, unique_lock<mutex> lock) {
  // release() gives up the lock without unlocking, so the mutex stays locked until the thread
  // ends.
  __thread_local_data()->notify_all_at_thread_exit(&condition, lock.release());
}

__thread_struct::__thread_struct() : __p_(new __thread_struct_imp) {}

__thread_struct::~__thread_struct() { delete __p_; }

void __thread_struct::notify_all_at_thread_exit(condition_variable* condition, mutex* mutex) {
  __p_->notify_all_at_thread_exit(condition, mutex);
}

void __thread_struct::__make_ready_at_thread_exit(__assoc_sub_state* state) {
  // This reference keeps the state alive until the thread ends, whoever else lets go of it before.
  state->__add_shared();
  __p_->make_ready_at_thread_exit(state);
}

_LIBCPP_END_NAMESPACE_STD
