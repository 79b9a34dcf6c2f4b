// The C++ library's threads: a pool of workers that take tasks from a queue and give their results through futures,
// std::async in both launch policies, promises with values and exceptions, a reader-writer workload over
// shared_mutex, counting semaphores, latches, barriers, call_once and atomic wait and notify.
// FLAGS: -pthread -std=c++20
#include <atomic>
#include <barrier>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <latch>
#include <mutex>
#include <queue>
#include <semaphore>
#include <shared_mutex>
#include <stdexcept>
#include <thread>
#include <vector>

// Runs concurrent workloads one after another and prints what they produced. Pool's submit wraps a
// task, queues it under mutex_ and hands back a future; a worker in work takes the task off the
// queue and runs it outside the lock, so its value or exception reaches the caller through the
// future. main then turns to the library's other primitives, using one vector of threads for two
// workloads. What the threads capture by reference lives in main, which joins them before it reads
// their plain results.
class Pool {
 public:
  explicit Pool(unsigned size) {
    // The threads start in the body because mutex_, ready_ and stopping_ are declared after
    // workers_: started from its initialiser, work() could use members not yet constructed.
    for (unsigned i = 0; i < size; ++i) workers_.emplace_back([this] { work(); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set under the mutex, so that no worker can test the old value, then go to sleep after
      // notify_all has passed.
      stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }
  template <class F>
  std::future<decltype(std::declval<F>()())> submit(F task) {
    // std::function needs a copyable target and a packaged_task can only be moved, so the queued
    // lambda copies a shared_ptr to it instead.
    auto packaged = std::make_shared<std::packaged_task<decltype(task())()>>(std::move(task));
    auto result = packaged->get_future();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push([packaged] { (*packaged)(); });
    }
    ready_.notify_one();
    return result;
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        // Stopping alone does not end a worker: tasks still queued at destruction are run first,
        // so their futures get a result.
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop();
      }
      task();
    }
  }

  std::vector<std::thread> workers_;
  std::queue<std::function<void()>> tasks_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool stopping_ = false;
};

long sum_below(long n) {
  long sum = 0;
  for (long i = 0; i < n; ++i) sum += i;
  return sum;
}

int main() {
  std::printf("hardware concurrency: %s\n", std::thread::hardware_concurrency() > 0 ? "some" : "none");
  {
    Pool pool(3);
    std::vector<std::future<long>> results;
    for (long n = 0; n < 40; ++n) results.push_back(pool.submit([n] { return sum_below(n * 100); }));
    long total = 0;
    // Task n gives 100n(100n - 1) / 2, 19900 for n = 2, and the forty add up to 102661000.
    for (auto& result : results) total += result.get();
    auto failing = pool.submit([]() -> int { throw std::runtime_error("task failed"); });
    try {
      failing.get();
    } catch (const std::runtime_error& error) {
      std::printf("pool: total %ld, then %s\n", total, error.what());
    }
  }

  auto deferred = std::async(std::launch::deferred, sum_below, 1000);
  auto parallel = std::async(std::launch::async, sum_below, 2000);
  std::future<void> nothing = std::async(std::launch::async, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
  nothing.wait();
  std::printf("async: %ld %ld, wait_for %s\n", deferred.get(), parallel.get(),
              nothing.wait_for(std::chrono::seconds(0)) == std::future_status::ready ? "ready" : "?");

  std::promise<int> promise;
  std::shared_future<int> shared = promise.get_future().share();
  std::thread setter([&promise] { promise.set_value(17); });
  std::printf("promise: %d %d\n", shared.get(), shared.get());
  setter.join();
  std::promise<void> broken_source;
  std::future<void> broken = broken_source.get_future();
  { std::promise<void> gone = std::move(broken_source); }
  try {
    broken.get();
  } catch (const std::future_error& error) {
    std::printf("broken promise: %s\n", error.code() == std::future_errc::broken_promise ? "yes" : "no");
  }

  std::shared_mutex table_lock;
  std::vector<int> table(8, 0);
  std::atomic<long> consistent{0};
  std::vector<std::thread> threads;
  for (int id = 0; id < 4; ++id)
    threads.emplace_back([&, id] {
      for (int i = 0; i < 300; ++i) {
        // Each id matches 75 of the 300 rounds: a cell ends at 4 * 75 = 300, and 4 * 225 = 900
        // reads should find equal cells.
        if (i % 4 == id) {
          std::unique_lock<std::shared_mutex> lock(table_lock);
          for (int& cell : table) ++cell;
        } else {
          std::shared_lock<std::shared_mutex> lock(table_lock);
          bool same = true;
          for (int cell : table) same &= cell == table[0];
          consistent += same;
        }
      }
    });
  for (auto& thread : threads) thread.join();
  // The joined thread objects must go, as the next workload appends to this vector and joining one
  // of them twice would throw.
  threads.clear();
  std::printf("shared_mutex: %d, consistent %ld\n", table[7], consistent.load());

  std::counting_semaphore<4> slots(2);
  std::atomic<int> inside{0}, most{0};
  std::latch done(4);
  std::barrier sync(4);
  std::atomic<int> phases{0};
  std::once_flag once;
  int once_runs = 0;
  for (int id = 0; id < 4; ++id)
    threads.emplace_back([&] {
      std::call_once(once, [&] { ++once_runs; });
      for (int i = 0; i < 20; ++i) {
        slots.acquire();
        int now = ++inside;
        int seen = most.load();
        // A failed exchange reloads seen, so the loop ends when this thread's count is stored or
        // another has stored one as large.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::yield();
        --inside;
        slots.release();
      }
      sync.arrive_and_wait();
      ++phases;
      sync.arrive_and_wait();
      done.count_down();
    });
  done.wait();
  for (auto& thread : threads) thread.join();
  std::printf("semaphore: %s, phases %d, once %d\n", most.load() <= 2 ? "at most 2 inside" : "too many inside",
              phases.load(), once_runs);

  std::atomic<int> flag{0};
  std::thread waiter([&flag] {
    // Returns only once the value is no longer 0, so a store and notify that come before the wait
    // are not lost; the sleep in main just makes real blocking likely.
    flag.wait(0);
    std::printf("atomic wait: woke with %d\n", flag.load());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  flag = 5;
  flag.notify_one();
  waiter.join();

  std::timed_mutex timed;
  timed.lock();
  std::thread trier([&timed] {
    std::printf("try_lock_for: %d\n", timed.try_lock_for(std::chrono::milliseconds(2)));
  });
  trier.join();
  timed.unlock();
  std::recursive_mutex recursive;
  std::lock_guard<std::recursive_mutex> first(recursive), second(recursive);
  std::printf("ids differ: %d\n", std::this_thread::get_id() != std::thread().get_id());
  return 0;
}
