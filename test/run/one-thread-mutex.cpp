// <mutex> in a program of one thread: each kind of mutex under each kind of lock, std::lock and try_lock over several,
// call_once (again after its routine throws), the timed waits, which run out since nothing can end them sooner, and
// an atomic's wait for a value that it no longer holds.
// FLAGS: -std=c++20 -stdlib=libc++
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <stdexcept>

// Takes and releases locks on a single thread and prints what each step reports, mostly as 0 or 1.
// The steps share the mutexes plain, a, b and nested, so each has to give back what it took before
// a later one locks the same mutex. A lock left held would block for good, as no other thread can
// release it.
int main() {
  std::mutex plain;
  {
    std::lock_guard<std::mutex> guard(plain);
    std::cout << "held: " << plain.try_lock() << ' ';
  }
  std::cout << "free: " << plain.try_lock() << '\n';
  // Gives back what the try_lock inside the print took; later.lock() needs the mutex free.
  plain.unlock();

  std::unique_lock<std::mutex> later(plain, std::defer_lock);
  std::cout << "deferred " << later.owns_lock();
  later.lock();
  std::cout << " locked " << later.owns_lock();
  std::unique_lock<std::mutex> second(plain, std::try_to_lock);
  std::cout << " second " << second.owns_lock();
  later.unlock();
  std::cout << " unlocked " << later.owns_lock() << '\n';

  std::mutex a, b;
  std::recursive_mutex nested;
  {
    std::scoped_lock both(a, b, nested);
    std::cout << "scoped: " << a.try_lock() << b.try_lock() << nested.try_lock() << ' ';
    // Undoes the extra level that try_lock added; the scoped_lock releases only its own.
    nested.unlock();
  }
  std::lock(a, b);
  std::cout << "std::lock: " << a.try_lock() << ' ';
  a.unlock();
  b.unlock();
  b.lock();
  std::cout << "try_lock with the second held: " << std::try_lock(a, b) << a.try_lock() << '\n';
  a.unlock();
  b.unlock();

  for (int depth = 0; depth < 3; ++depth) nested.lock();
  // A recursive mutex is free again only after as many unlocks as locks.
  for (int depth = 0; depth < 3; ++depth) nested.unlock();
  std::cout << "recursive, after three and three: " << nested.try_lock() << '\n';
  nested.unlock();

  std::once_flag once;
  int runs = 0;
  try {
    std::call_once(once, [&] {
      ++runs;
      throw std::runtime_error("first");
    });
  } catch (const std::runtime_error& error) {
    std::cout << "call_once threw " << error.what() << ", ";
  }
  // A routine that throws leaves the flag unset, so the first of these calls runs and the other
  // two return at once: runs ends at 2.
  for (int call = 0; call < 3; ++call) std::call_once(once, [&] { ++runs; });
  std::cout << "routine ran " << runs << " times\n";

  using namespace std::chrono_literals;
  std::timed_mutex timed;
  std::cout << "timed: " << timed.try_lock_for(1ms);
  std::cout << ' ' << timed.try_lock_for(2ms);
  timed.unlock();
  std::recursive_timed_mutex recursive_timed;
  std::cout << ' ' << recursive_timed.try_lock_for(1ms) << recursive_timed.try_lock_for(1ms) << '\n';
  recursive_timed.unlock();
  recursive_timed.unlock();

  std::condition_variable condition;
  std::unique_lock<std::mutex> waiting(plain);
  auto start = std::chrono::steady_clock::now();
  // Releases plain while it waits and takes it again before it returns, so waiting owns the lock
  // afterwards.
  auto status = condition.wait_for(waiting, 5ms);
  bool waited = std::chrono::steady_clock::now() - start >= 5ms;
  condition.notify_all();
  std::cout << "wait_for: " << (status == std::cv_status::timeout) << waited << ' '
            << condition.wait_for(waiting, 1ms, [] { return true; }) << ' ' << waiting.owns_lock() << '\n';

  std::atomic<int> changed{1};
  // Returns at once because the value is 1, not 0. Waiting for a change from 1 would never end
  // here.
  changed.wait(0);
  changed.notify_all();
  std::atomic_flag flag;
  flag.test_and_set();
  flag.wait(false);
  flag.notify_one();
  std::cout << "atomic waits: " << changed.load() << flag.test() << '\n';
}
