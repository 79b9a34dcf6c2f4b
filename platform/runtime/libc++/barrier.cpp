// The count behind std::barrier: how many arrivals the current phase still waits for. The count of a new phase is
// taken from the barrier's expected count when its first arrival comes, since the completion of the last phase may
// have lowered it.

#include <barrier>
#include <mutex>

_LIBCPP_BEGIN_NAMESPACE_STD

class __barrier_algorithm_base {
 public:
  explicit __barrier_algorithm_base(ptrdiff_t& expected) : expected_(expected) {}

  // Whether this arrival completes the phase.
  bool arrive(__barrier_phase_t phase) {
    lock_guard<mutex> guard(mutex_);
    if (!started_ || phase != phase_) {
      started_ = true;
      phase_ = phase;
      left_ = expected_;
    }
    return --left_ == 0;
  }

 private:
  mutex mutex_;
  ptrdiff_t& expected_;
  ptrdiff_t left_ = 0;
  __barrier_phase_t phase_ = 0;
  bool started_ = false;
};

__barrier_algorithm_base* __construct_barrier_algorithm_base(ptrdiff_t& expected) {
  return new __barrier_algorithm_base(expected);
}

bool __arrive_barrier_algorithm_base(__barrier_algorithm_base* barrier, __barrier_phase_t old_phase) {
  return barrier->arrive(old_phase);
}

void __destroy_barrier_algorithm_base(__barrier_algorithm_base* barrier) { delete barrier; }

_LIBCPP_END_NAMESPACE_STD
