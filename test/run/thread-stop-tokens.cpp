// std::jthread and stop tokens: a worker that runs until its token is stopped, by request or by the destructor;
// callbacks that run at the request, at once after it, or never once destroyed; and a source without a state.
// FLAGS: -pthread -std=c++20
#include <atomic>
#include <chrono>
#include <cstdio>
#include <stop_token>
#include <thread>
#include <vector>

int main() {
  std::atomic<long> rounds{0};
  std::atomic<int> called{0};
  {
    std::jthread worker([&rounds](std::stop_token token) {
      while (!token.stop_requested()) {
        ++rounds;
        std::this_thread::yield();
      }
    });
    std::stop_callback on_stop(worker.get_stop_token(), [&called] { called += 1; });
    while (rounds < 100) std::this_thread::yield();
    std::printf("requested: %d, again: %d\n", worker.request_stop(), worker.request_stop());
    std::stop_callback late(worker.get_stop_token(), [&called] { called += 10; });
    worker.join();
    std::printf("joinable after join: %d\n", worker.joinable());
  }
  std::printf("callbacks: %d\n", called.load());

  std::atomic<int> stopped_by_destructor{0};
  {
    std::vector<std::jthread> workers;
    for (int i = 0; i < 3; ++i)
      workers.emplace_back([&stopped_by_destructor](std::stop_token token, int weight) {
        while (!token.stop_requested()) std::this_thread::sleep_for(std::chrono::microseconds(50));
        stopped_by_destructor += weight;
      }, i + 1);
  }
  std::printf("stopped by the destructor: %d\n", stopped_by_destructor.load());

  std::stop_source source;
  std::stop_token token = source.get_token();
  int never = 0;
  {
    std::stop_callback removed(token, [&never] { never = 1; });
  }
  source.request_stop();
  std::stop_source empty(std::nostopstate);
  std::printf("never: %d, possible: %d %d, requested: %d %d\n", never, token.stop_possible(), empty.stop_possible(),
              token.stop_requested(), empty.request_stop());

  int plain = 0;
  std::jthread without_token([&plain](int value) { plain = value; }, 7);
  without_token.join();
  std::printf("without a token: %d, token possible: %d\n", plain, std::stop_token().stop_possible());
  return 0;
}
