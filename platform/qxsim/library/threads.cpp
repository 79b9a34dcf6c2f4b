// What the C library's threads are built on: starting and ending a thread, waiting for one to end, and waiting on a
// word of memory until another thread wakes it. The locks, conditions and the rest are the C library's own code over
// these. A service that blocks returns as it would when woken, and the thread runs on from there once it is.

#include <time.h>

#include "core/threads.h"
#include "library/library.h"

namespace qx {
namespace {

constexpr uint64_t kDefaultStackSize = 2 << 20;
constexpr uint64_t kMinimumStackSize = 16 << 10;
constexpr uint64_t kNanosecondsPerSecond = 1000000000;

// What a futex wait gives back besides kWoken and kTimedOut: the word did not hold the value expected, or a signal's
// handler ran.
constexpr uint64_t kValueChanged = 2;
constexpr uint64_t kInterrupted = 3;
// What a sleep and a wait for a signal wait on, which no futex's word has as its address.
constexpr uint64_t kSleepKey = 0;
constexpr uint64_t kSignalKey = 1;

// How a thread's record went, as __qx_thread_record tells the C library.
enum RecordState { kLive = 0, kJoined = 1, kDetached = 2 };

Threads& threads_of(Process& process) { return *process.machine.threads; }

// Keeps the library's state of the thread that stops running, and takes up that of the one that starts.
void switch_state(Process& process, unsigned from, unsigned to) {
  ThreadState& saved = process.other_threads[from];
  saved.block = process.machine.threads->find(from)->registers.s[kTp];
  saved.caught = std::move(process.caught);
  saved.thread_exit_handlers = std::move(process.thread_exit_handlers);
  saved.thread_locale = process.thread_locale;
  saved.blocked_signals = process.blocked_signals;
  saved.signals = std::move(process.thread_signals);
  saved.interrupted = std::move(process.interrupted);
  ThreadState& taken = process.other_threads[to];
  process.caught = std::move(taken.caught);
  process.thread_exit_handlers = std::move(taken.thread_exit_handlers);
  process.thread_locale = taken.thread_locale;
  process.blocked_signals = taken.blocked_signals;
  process.thread_signals = std::move(taken.signals);
  process.interrupted = std::move(taken.interrupted);
  process.thread = reinterpret_cast<ThreadBlock*>(process.writable(process.machine.s[kTp], sizeof(ThreadBlock)));
  process.other_threads.erase(to);
}

// Starts a thread at `entry` with `argument` in %s0, on a stack of its own; gives its number, or 0 with errno set.
// `record` is the C library's record of the thread, freed with the thread's memory.
unsigned create_thread(Process& process, Address entry, Address argument, uint64_t stack_size, Address record) {
  Machine& machine = process.machine;
  Threads& threads = threads_of(process);
  if (!threads.on_switch) threads.on_switch = [&process](unsigned from, unsigned to) { switch_state(process, from, to); };
  stack_size = align_up(std::max(stack_size ? stack_size : kDefaultStackSize, kMinimumStackSize), kStackAlignment);
  const Address stack = process.heap.allocate(stack_size);
  const Address data = copy_thread_data(process);
  const Address block = stack && (data || !process.has_thread_data) ? new_thread_block(process, data) : 0;
  if (!block) {
    for (Address address : {stack, data})
      if (address) process.heap.release(address);
    errno = EAGAIN;
    return 0;
  }
  Machine::Context registers = machine.context();
  for (unsigned number = 0; number < kScalarRegisters; ++number)
    registers.s[number] = machine.strict ? poison_pattern(kScalarPoisonTag | number) : kPoison;
  registers.s[0] = argument;
  registers.s[kSp] = (stack + stack_size - kArgumentArea - 8 * kSlot) & ~(kStackAlignment - 1);
  registers.s[kSl] = stack;
  registers.s[kFp] = 0;  // ends the chain of frames
  registers.s[kLr] = 0;  // the entry never returns
  registers.s[kTp] = block;
  const Thread& thread = threads.create(registers, entry, stack);
  process.thread_memory[thread.id] = {stack, block, data, record};
  process.released_records.erase(record);
  // It starts with its creator's signal mask; the switch to it comes after this call at the soonest.
  process.other_threads[thread.id].blocked_signals = process.blocked_signals;
  return thread.id;
}

void release_memory(Process& process, unsigned id, RecordState how) {
  auto memory = process.thread_memory.find(id);
  if (memory == process.thread_memory.end()) return;
  for (Address address : memory->second)
    if (address) process.heap.release(address);
  if (const Address record = memory->second.back()) process.released_records[record] = how;
  process.thread_memory.erase(memory);
}

// Ends the running thread, unless it is the last, which gives 1 and leaves the end of the program to its caller.
// Those that wait for it to end go on; its memory goes at once when nothing will join it.
int exit_thread(Process& process) {
  Threads& threads = threads_of(process);
  if (threads.live() == 1) return 1;
  Thread& thread = threads.current();
  threads.wake(process.machine.s[kTp], ~0u);
  threads.finish();
  if (process.detached_threads.erase(thread.id)) {
    // The thread's stack is no longer used, but its registers point into it: they are never loaded again.
    release_memory(process, thread.id, kDetached);
  }
  return 0;
}

// Nothing will join the thread: its memory goes when it ends, or now if it has.
void detach_thread(Process& process, unsigned id) {
  const Thread* thread = threads_of(process).find(id);
  if (thread && thread->state == Thread::State::kFinished)
    release_memory(process, id, kDetached);
  else
    process.detached_threads.insert(id);
}

// Waits until the thread has ended.
int join_thread(Process& process, unsigned id) {
  Threads& threads = threads_of(process);
  Thread* thread = threads.find(id);
  if (!thread || thread == &threads.current()) return thread ? EDEADLK : ESRCH;
  if (thread->state == Thread::State::kFinished) return 0;
  threads.block(thread->registers.s[kTp], "thread " + std::to_string(id) + " to end");
  return 0;
}

// The host's CLOCK_MONOTONIC time at the absolute `deadline` of `clock`.
uint64_t monotonic_deadline(clockid_t clock, const timespec& deadline) {
  const int64_t at = int64_t(deadline.tv_sec) * kNanosecondsPerSecond + deadline.tv_nsec;
  const uint64_t now = monotonic_nanoseconds();
  if (clock == CLOCK_MONOTONIC) return std::max<int64_t>(at, 0);
  timespec real;
  clock_gettime(clock, &real);
  const int64_t left = at - (int64_t(real.tv_sec) * kNanosecondsPerSecond + real.tv_nsec);
  return left > 0 ? now + left : now;
}

// Waits while the int at `word` holds `expected`, until a wake of that word or the deadline of `clock`, if one is
// given. `what` names the wait in a report of a deadlock, with the holder whose number is at `holder`, for a lock.
uint64_t futex_wait(Process& process, Address word, int expected, int clock, Address deadline, const char* what,
                    Address holder) {
  if (process.memory.load<int>(word) != expected) return kValueChanged;
  std::optional<uint64_t> until;
  if (deadline) until = monotonic_deadline(clock, process.memory.load<timespec>(deadline));
  Threads& threads = threads_of(process);
  threads.block(word, std::string(what) + " " + hex(word), until, kTimedOut, true);
  if (holder) {
    process.memory.load<uint32_t>(holder);  // a bad address faults here rather than in the report
    threads.current().holder_at = holder;
  }
  return kWoken;
}

// Under --strict a misuse of a lock or a thread ends the program with the message; otherwise the caller fails as
// POSIX says.
void report_misuse(Process& process, const char* message) {
  if (process.machine.strict) throw Fault(message);
}

}  // namespace

bool sleep_among_threads(Process& process, uint64_t nanoseconds, Sleep::Unit unit, Address rest) {
  Threads& threads = threads_of(process);
  if (threads.live() == 1) return false;
  const uint64_t deadline = monotonic_nanoseconds() + nanoseconds;
  process.sleeps[threads.current().id] = {unit, rest, deadline};
  threads.block(kSleepKey, "the end of a sleep", deadline, 0, true);
  return true;
}

bool wait_among_threads_for_signal(Process& process) {
  Threads& threads = threads_of(process);
  if (threads.live() == 1) return false;
  threads.block(kSignalKey, "a signal", std::nullopt, 0, true);
  return true;
}

// A wait for a signal ends with what its routine returned on blocking; a futex wait ends as woken by the signal; a
// sleep ends early with what is left of it, in the sleep's own unit for
// sleep, and for usleep and nanosleep as a failure with EINTR.
void end_wait_for_signal(Process& process, Thread& thread) {
  if (thread.wait_key == kSignalKey) {
    threads_of(process).interrupt(thread, thread.registers.s[0]);
    return;
  }
  const auto sleep = process.sleeps.find(thread.id);
  if (thread.wait_key != kSleepKey || sleep == process.sleeps.end()) {
    threads_of(process).interrupt(thread, kInterrupted);
    return;
  }
  const uint64_t now = monotonic_nanoseconds();
  const uint64_t left = sleep->second.deadline > now ? sleep->second.deadline - now : 0;
  if (sleep->second.unit == Sleep::kSeconds) {
    threads_of(process).interrupt(thread, (left + kNanosecondsPerSecond - 1) / kNanosecondsPerSecond);
    return;
  }
  if (!threads_of(process).interrupt(thread, uint64_t(-1))) return;
  process.memory.store<int>(thread.registers.s[kTp] + offsetof(ThreadBlock, error_number), EINTR);
  if (sleep->second.rest)
    process.memory.store(sleep->second.rest, timespec{time_t(left / kNanosecondsPerSecond),
                                                      long(left % kNanosecondsPerSecond)});
}

void add_threads(Library& library) {
  library.begin_group("c");
  library.add("__qx_thread_create", create_thread);
  library.add("__qx_thread_exit", exit_thread);
  library.add("__qx_thread_join", join_thread);
  library.add("__qx_thread_release", [](Process& p, unsigned id) { release_memory(p, id, kJoined); });
  library.add("__qx_thread_detach", detach_thread);
  library.add("__qx_thread_record", [](Process& p, Address record) {
    const auto released = p.released_records.find(record);
    return released == p.released_records.end() ? kLive : released->second;
  });
  library.add("__qx_thread_number", [](Process& p) { return threads_of(p).current().id; });
  library.add("__qx_live_threads", [](Process& p) { return threads_of(p).live(); });
  library.add("__qx_thread_misuse", report_misuse);
  library.add("__qx_futex_wait", futex_wait);
  library.add("__qx_futex_wake", [](Process& p, Address word, unsigned count) { return threads_of(p).wake(word, count); });
  // The destructors of the running thread's thread_local objects, last registered first: the argument and the routine.
  library.add("__qx_next_thread_destructor", [](Process& p, Address* argument) -> Address {
    if (p.thread_exit_handlers.empty()) return 0;
    ExitHandler handler = p.thread_exit_handlers.back();
    p.thread_exit_handlers.pop_back();
    *argument = handler.argument;
    return handler.routine;
  });
  library.add("sched_yield", [](Process& p) {
    threads_of(p).yield();
    return 0;
  });
}

void leave_one_thread(Process& process) { threads_of(process).keep_only_current(); }

}  // namespace qx
