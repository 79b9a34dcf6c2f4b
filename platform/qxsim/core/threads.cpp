/*
 * Schedules the simulated threads on one machine. Blocking, finishing or yielding only changes the
 * bookkeeping and raises the machine's interrupt flag; the running thread's registers stay in the
 * machine until switch_from saves them and loads the next thread's. Until then its saved registers
 * are stale, so code that puts a result in %s0 must first ask whether the thread is the running
 * one. Finished threads stay in the list, which keeps a thread's number equal to its index plus
 * one.
 */
#include "core/threads.h"

#include <time.h>

#include <algorithm>

#include "isa.h"

namespace qx {

uint64_t monotonic_nanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

Threads::Threads(Machine& machine) : machine_(machine) {
  threads_.push_back(std::make_unique<Thread>(1, machine));
}

Thread* Threads::find(unsigned id) {
  return id >= 1 && id <= threads_.size() ? threads_[id - 1].get() : nullptr;
}

void Threads::seed(uint64_t value) { random_.emplace(value); }

uint64_t Threads::next_slice() {
  if (!random_) return kTimeSlice;
  // Between 1 and 20000 instructions, so the mean stays near kTimeSlice and no slice is empty.
  return std::uniform_int_distribution<uint64_t>(1, 2 * kTimeSlice)(*random_);
}

Thread& Threads::create(const Machine::Context& registers, uint64_t entry, uint64_t stack_floor) {
  auto thread = std::make_unique<Thread>(threads_.size() + 1, machine_);
  thread->registers = registers;
  thread->next_pc = entry;
  thread->stack_floor = stack_floor;
  threads_.push_back(std::move(thread));
  ++live_;
  machine_.interrupt_requested = 1;  // for the loop that counts time slices
  // A seeded run may let the new thread go first.
  if (random_ && (*random_)() % 2) request_switch();
  return *threads_.back();
}

// The arguments are running totals: after a charge at 500, one at 800 adds 300. The share goes to
// whichever thread is current, so a charge has to come before a switch, not after it.
void Threads::charge(uint64_t instructions, uint64_t cycles) {
  current().instructions += instructions - charged_instructions_;
  current().cycles += cycles - charged_cycles_;
  charged_instructions_ = instructions;
  charged_cycles_ = cycles;
}

void Threads::request_switch() {
  switch_requested_ = true;
  machine_.interrupt_requested = 1;
}

void Threads::keep_only_current() {
  for (auto& thread : threads_)
    if (thread.get() != &current()) thread->state = Thread::State::kFinished;
  live_ = 1;
  machine_.interrupt_requested = 1;  // for the loop that counts no time slices
}

void Threads::block(uint64_t key, std::string waits_on, std::optional<uint64_t> deadline,
                    uint64_t timed_out_result, bool interruptible) {
  Thread& thread = current();
  thread.state = Thread::State::kBlocked;
  thread.wait_key = key;
  thread.waits_on = std::move(waits_on);
  thread.waits_at = machine_.pc;
  thread.deadline = deadline;
  thread.timed_out_result = timed_out_result;
  thread.interruptible = interruptible;
  // Clears the lock of an earlier wait, so a caller that waits for a lock has to set this after
  // block returns.
  thread.holder_at = 0;
  thread.blocked_since = blocks_++;
  request_switch();
}

void Threads::finish() {
  current().state = Thread::State::kFinished;
  --live_;
  request_switch();
}

unsigned Threads::wake(uint64_t key, unsigned count) {
  std::vector<Thread*> waiting;
  for (auto& thread : threads_)
    if (thread->state == Thread::State::kBlocked && thread->wait_key == key) waiting.push_back(thread.get());
  // The list is in order of creation, so it is sorted by when each blocked: with thread 2 blocked
  // at 9 and thread 3 at 7, a count of 1 wakes thread 3.
  std::sort(waiting.begin(), waiting.end(),
            [](const Thread* a, const Thread* b) { return a->blocked_since < b->blocked_since; });
  if (waiting.size() > count) waiting.resize(count);
  for (Thread* thread : waiting) thread->state = Thread::State::kReady;
  return waiting.size();
}

bool Threads::interrupt(Thread& thread, uint64_t result) {
  // The running thread is refused even when already marked blocked, because its live %s0 is in the
  // machine and not in its saved registers.
  if (&thread == &current() || thread.state != Thread::State::kBlocked || !thread.interruptible) return false;
  thread.state = Thread::State::kReady;
  thread.registers.s[0] = result;
  return true;
}

// Round from the thread after the current one, which comes last.
std::optional<size_t> Threads::next_ready() {
  for (size_t step = 1; step <= threads_.size(); ++step) {
    size_t index = (current_ + step) % threads_.size();
    if (threads_[index]->state == Thread::State::kReady) return index;
  }
  return std::nullopt;
}

// The holder of a lock, by the number that the lock keeps.
std::string Threads::held_by(unsigned id) const {
  // The number is read from the program's memory and can be anything, so its range is checked
  // before it indexes.
  const Thread* holder = id >= 1 && id <= threads_.size() ? threads_[id - 1].get() : nullptr;
  if (!holder) return ", held by no thread";
  return ", held by thread " + std::to_string(id) + (holder->state == Thread::State::kFinished ? ", which has ended" : "");
}

// Each waiting thread, the library's routine that waits and the calls that led to it.
std::string Threads::describe_waits(const CallStack& running_calls) const {
  constexpr size_t kCallers = 4;
  auto place = [this](uint64_t address) {
    return machine_.describe(address) + (machine_.source_line ? machine_.source_line(address) : "");
  };
  std::string text = "deadlock: every thread waits, and nothing can wake any of them";
  for (const auto& thread : threads_) {
    if (thread->state != Thread::State::kBlocked) continue;
    text += "\n  thread " + std::to_string(thread->id) + " waits for " + thread->waits_on;
    if (thread->holder_at) text += held_by(machine_.memory.load<uint32_t>(thread->holder_at));
    text += " in " + place(thread->waits_at);
    // The running thread's calls are still in the caller's stack, not in its record.
    const CallStack& calls = thread.get() == threads_[current_].get() ? running_calls : thread->calls;
    std::vector<uint64_t> callers = calls.return_addresses();
    // A return address lies just past the call, so one instruction back names the call itself.
    for (size_t i = 0; i < callers.size() && i < kCallers; ++i)
      text += ", from " + place(callers[i] - kInstructionSize);
  }
  return text;
}

void Threads::switch_from(uint64_t& next_pc, CallStack& calls) {
  switch_requested_ = false;
  Thread& from = current();
  std::optional<size_t> next = next_ready();
  while (!next) {
    // Time runs on while every thread waits: the first deadline readies its thread.
    Thread* first = nullptr;
    for (auto& thread : threads_) {
      if (thread->state == Thread::State::kBlocked && thread->deadline &&
          (!first || *thread->deadline < *first->deadline))
        first = thread.get();
    }
    if (!first) {
      if (from.state != Thread::State::kFinished) from.next_pc = next_pc;
      throw Deadlock(describe_waits(calls));
    }
    const uint64_t now = monotonic_nanoseconds();
    if (*first->deadline > now) {
      // Cannot wrap, since the deadline is later than now. A wait of 2500000000 splits into 2 s
      // and 500000000 ns.
      const uint64_t wait = *first->deadline - now;
      const timespec pause{time_t(wait / 1000000000), long(wait % 1000000000)};
      nanosleep(&pause, nullptr);
    }
    first->state = Thread::State::kReady;
    (first == &from ? machine_.s : first->registers.s)[0] = first->timed_out_result;
    next = next_ready();
  }
  // Deadlines that have passed end their waits too.
  const uint64_t now = monotonic_nanoseconds();
  // Without this pass a thread past its deadline could stay blocked for as long as others were
  // ready. The next thread is already chosen, so those readied here take their turn at a later
  // switch.
  for (auto& thread : threads_) {
    if (thread->state == Thread::State::kBlocked && thread->deadline && *thread->deadline <= now) {
      thread->state = Thread::State::kReady;
      (thread.get() == &from ? machine_.s : thread->registers.s)[0] = thread->timed_out_result;
    }
  }
  // Its registers never left the machine, so there is nothing to save or load, and on_switch is
  // not called.
  if (threads_[*next].get() == &from) return;
  from.registers = machine_.context();
  from.next_pc = next_pc;
  from.stack_floor = machine_.stack_floor;
  // This swap parks the running calls in the old thread's record; the one below hands the caller
  // the new thread's.
  std::swap(from.calls, calls);
  const unsigned from_id = from.id;
  current_ = *next;
  Thread& to = current();
  machine_.restore(to.registers);
  machine_.stack_floor = to.stack_floor;
  next_pc = to.next_pc;
  std::swap(calls, to.calls);
  if (on_switch) on_switch(from_id, to.id);
}

}  // namespace qx
