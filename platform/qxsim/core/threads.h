// The threads of one program. One runs at a time on the machine's registers; the others wait with theirs saved. A
// thread gives way when it blocks, and after a time slice of instructions, so that one which spins on a flag lets the
// others set it. The slices are of one length, so that a run repeats exactly, unless a seed varies them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/call_stack.h"
#include "core/machine.h"

namespace qx {

// Thrown when every thread waits for another and none has a time-out: the message names each and what it waits on.
struct Deadlock : Fault {
  using Fault::Fault;
};

constexpr uint64_t kTimeSlice = 10000;  // instructions
constexpr unsigned kSimulatedCores = 4;

// What a blocked thread finds in %s0 when it runs again.
enum WakeReason : uint64_t { kWoken = 0, kTimedOut = 1 };

struct Thread {
  enum class State { kReady, kBlocked, kFinished };

  Thread(unsigned id, Machine& machine) : id(id), calls(machine) {}

  unsigned id;  // 1 for the first
  State state = State::kReady;
  Machine::Context registers;  // while another runs
  uint64_t next_pc = 0;
  uint64_t stack_floor = 0;  // the lowest %sl that its stack allows; 0 for the first thread's, which grows
  CallStack calls;  // while another runs
  // While blocked: what on, from where, and until when (host nanoseconds of CLOCK_MONOTONIC), if it has a time-out.
  uint64_t wait_key = 0;
  std::string waits_on;
  uint64_t waits_at = 0;
  std::optional<uint64_t> deadline;
  uint64_t timed_out_result = kTimedOut;  // what it finds in %s0 when the deadline ends its wait
  bool interruptible = false;             // whether a signal for it ends its wait
  uint64_t holder_at = 0;                 // of a lock that it waits for: where the lock keeps its holder's number
  uint64_t blocked_since = 0;  // a count of blocks, so that the first to block is the first woken
  uint64_t instructions = 0, cycles = 0;  // under --stats, while it ran
};

class Threads {
 public:
  explicit Threads(Machine& machine);

  // The first thread.
  Thread& current() { return *threads_[current_]; }
  const std::vector<std::unique_ptr<Thread>>& all() const { return threads_; }
  unsigned live() const { return live_; }
  Thread* find(unsigned id);

  // Seeds the lengths of the slices; without it each is kTimeSlice.
  void seed(uint64_t value);
  uint64_t next_slice();

  // A new ready thread with these registers, which starts at `entry`.
  Thread& create(const Machine::Context& registers, uint64_t entry, uint64_t stack_floor);

  // Marks the running thread; the switch itself comes before the next instruction.
  void block(uint64_t key, std::string waits_on, std::optional<uint64_t> deadline = std::nullopt,
             uint64_t timed_out_result = kTimedOut, bool interruptible = false);
  void finish();
  void yield() { request_switch(); }
  // As in a child that a fork made: every thread but the running one is gone.
  void keep_only_current();
  // Readies up to `count` threads blocked on the key, first blocked first; gives how many.
  unsigned wake(uint64_t key, unsigned count);
  // Readies a thread that is not running, if it waits where a signal ends the wait, with `result` in its %s0.
  bool interrupt(Thread& thread, uint64_t result);

  bool switch_requested() const { return switch_requested_; }
  void request_switch();

  // Saves the running thread's registers and loads the next ready one's, waiting on the host's clock when all that can
  // go on have a time-out. Throws Deadlock when none can.
  void switch_from(uint64_t& next_pc, CallStack& calls);

  // Adds what the counters have counted since the last charge to the running thread.
  void charge(uint64_t instructions, uint64_t cycles);

  // Called after each switch, for what the library keeps by thread.
  std::function<void(unsigned from, unsigned to)> on_switch;

 private:
  std::optional<size_t> next_ready();
  std::string describe_waits(const CallStack& running_calls) const;
  std::string held_by(unsigned id) const;

  Machine& machine_;
  std::vector<std::unique_ptr<Thread>> threads_;
  size_t current_ = 0;
  unsigned live_ = 1;
  bool switch_requested_ = false;
  std::optional<std::mt19937_64> random_;
  uint64_t blocks_ = 0;
  uint64_t charged_instructions_ = 0, charged_cycles_ = 0;
};

uint64_t monotonic_nanoseconds();

}  // namespace qx
