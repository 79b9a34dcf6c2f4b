// <signal.h>. A signal comes from the program itself, through raise, kill and abort, for which libc.s calls the handler
// that deliver_signal chooses; or from a clock of the host's, after alarm or setitimer, which interrupts the program
// between two instructions. One for another thread than the running one, of pthread_kill or for the process while the
// running thread blocks it, waits with that thread, which takes it as an interruption when it next runs.

#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "core/threads.h"
#include "library/library.h"

namespace qx {
namespace {

constexpr Address kDefaultAction = 0;
constexpr Address kIgnoreSignal = 1;
constexpr Address kSignalError = ~Address{0};
constexpr int kLastSignal = 64;
constexpr uint64_t kSignalInformationSize = 128;

// Those whose default action is to do nothing. The others end the program.
constexpr int kIgnoredByDefault[] = {SIGCHLD, SIGCONT, SIGURG, SIGWINCH};

// QX's siginfo_t begins so.
struct SignalInformation {
  int number, error_number, code;
  int32_t sender;
  uint32_t sender_user;
};

// QX's sigset_t, which is as large as the host's: 1024 bits. Signal N is bit N - 1 of the first word; the others stay
// empty.
constexpr int kSignalSetWords = 1024 / 64;
constexpr int kWordOfEverySignal = 0;
struct SignalSet {
  uint64_t words[kSignalSetWords];

  uint64_t& signals() { return words[kWordOfEverySignal]; }
  uint64_t signals() const { return words[kWordOfEverySignal]; }
};

constexpr uint64_t bit_of(int number) { return uint64_t{1} << (number - 1); }
constexpr uint64_t kUnblockable = bit_of(SIGKILL) | bit_of(SIGSTOP);
// The host's C library keeps two signals for itself, and a program cannot name them in a set or an action.
constexpr uint64_t kHostsOwn = bit_of(32) | bit_of(33);

bool is_signal(int number) { return number > 0 && number <= kLastSignal; }
bool may_be_named(int number) { return is_signal(number) && !(bit_of(number) & kHostsOwn); }

bool is_ignored_by_default(int number) {
  return std::find(std::begin(kIgnoredByDefault), std::end(kIgnoredByDefault), number) != std::end(kIgnoredByDefault);
}

template <class T>
T refuse(T result) {
  errno = EINVAL;
  return result;
}

constexpr int kThreadKill = -6;  // SI_TKILL, the si_code of raise and pthread_kill

void take_interruptions(Process& process, Address interrupt_return);

Address information_for(Process& process, int number, int code) {
  if (!process.signal_information) process.signal_information = process.heap.allocate_zeros(kSignalInformationSize);
  process.memory.store(process.signal_information,
                       SignalInformation{number, 0, code, int32_t(getpid()), uint32_t(getuid())});
  return process.signal_information;
}

// The signal waits with a thread that does not run, and ends its wait if it does not block the signal.
void send_to_thread(Process& process, Thread& thread, int number, int code) {
  ThreadState& state = process.other_threads[thread.id];
  state.signals.add(number, code);
  if (!(state.blocked_signals & bit_of(number))) end_wait_for_signal(process, thread);
}

// A signal for the process, which the running thread blocks, goes to the first other thread that does not; it waits
// for the process if all of them do.
void send_to_process(Process& process, int number, int code) {
  Threads& threads = *process.machine.threads;
  for (const auto& thread : threads.all()) {
    if (thread.get() == &threads.current() || thread->state == Thread::State::kFinished) continue;
    const auto state = process.other_threads.find(thread->id);
    if (state != process.other_threads.end() && state->second.blocked_signals & bit_of(number)) continue;
    send_to_thread(process, *thread, number, code);
    return;
  }
  process.pending_signals |= bit_of(number);
  process.pending_codes[number] = code;
}

// The handler's first two arguments (the signal and its information) and the handler to call, with the mask to restore
// when it returns; or, when there is no handler to call, what raise returns. `forced` is for abort, which blocking
// does not hold back; `code` says who sent it.
Pair<Pair<Address>> deliver_signal(Process& process, int number, int forced, int code) {
  constexpr Pair<Address> kNothingToCall{0, 0};
  if (!is_signal(number)) return {{Address(number), 0}, {refuse(kSignalError), 0}};
  if (process.blocked_signals & bit_of(number) && !forced) {
    if (code == kThreadKill)
      process.thread_signals.add(number, code);
    else
      send_to_process(process, number, code);
    return {{Address(number), 0}, kNothingToCall};
  }
  SignalAction& action = process.signal_actions[number];
  Address handler = action.handler;
  if (handler == kDefaultAction && !is_ignored_by_default(number)) process.end_by_signal(number);
  if (handler == kDefaultAction || handler == kIgnoreSignal) return {{Address(number), 0}, kNothingToCall};
  uint64_t restored = process.blocked_signals;
  process.blocked_signals |= (action.mask | (action.flags & SA_NODEFER ? 0 : bit_of(number))) & ~kUnblockable;
  if (action.flags & SA_RESETHAND) action.handler = kDefaultAction;  // as the host does, keeping the flags
  ++process.handled_signals;
  return {{Address(number), information_for(process, number, code)}, {restored, handler}};
}

// An unblocked signal that waits, with the code it was sent with, which libc.s then delivers; zero when none does. The
// running thread's own come first.
Pair<int> next_pending_signal(Process& process) {
  if (const uint64_t own = process.thread_signals.set & ~process.blocked_signals) {
    const int number = __builtin_ctzll(own) + 1;
    process.thread_signals.set &= ~bit_of(number);
    return {number, process.thread_signals.codes[number]};
  }
  uint64_t deliverable = process.pending_signals & ~process.blocked_signals;
  if (!deliverable) return {0, 0};
  int number = __builtin_ctzll(deliverable) + 1;
  process.pending_signals &= ~bit_of(number);
  return {number, process.pending_codes[number]};
}

// kill(pid, number) as libc.s asks: the signal to deliver to the program itself, or none and what kill returns. The
// program's process and its group are the only ones it reaches. Of the others, it may ask only whether they exist,
// which the host answers: signalling them would reach past the simulated process, into the host's. A handler that
// another thread runs for it returns to `interrupt_return`.
Pair<int> signal_to_send(Process& process, int pid, int number, Address interrupt_return) {
  bool is_self = pid == 0 || pid == getpid() || pid == -getpgrp();
  if (number < 0 || number > kLastSignal) return {0, refuse(-1)};
  if (number == 0) return {0, is_self ? 0 : kill(pid, 0)};
  if (!is_self) {
    errno = EPERM;
    return {0, -1};
  }
  take_interruptions(process, interrupt_return);
  return {number, 0};
}

// pthread_kill of a thread that is not the running one: 0, or the failure to return.
int signal_thread(Process& process, unsigned id, int number, Address interrupt_return) {
  if (!may_be_named(number)) return EINVAL;
  Threads& threads = *process.machine.threads;
  Thread* thread = threads.find(id);
  if (!thread || thread->state == Thread::State::kFinished) return ESRCH;
  if (thread == &threads.current()) return EINVAL;  // the C library raises the running thread's own
  take_interruptions(process, interrupt_return);
  send_to_thread(process, *thread, number, kThreadKill);
  return 0;
}

// sigsuspend: the mask to wait under, and then whether a handler ran. Nothing can send a signal while the program
// waits, so one that would wait for ever ends it.
void begin_suspension(Process& process, Address wanted) {
  process.suspended_mask = process.blocked_signals;
  process.handled_when_suspended = process.handled_signals;
  uint64_t given = process.memory.load<SignalSet>(wanted).signals() & ~kHostsOwn;
  process.blocked_signals = given & ~kUnblockable;
}

int end_suspension(Process& process) {
  if (process.handled_signals == process.handled_when_suspended)
    throw Fault("sigsuspend waits for a signal, and none can come: the program is its only sender");
  process.blocked_signals = process.suspended_mask;
  errno = EINTR;
  return -1;
}

}  // namespace

uint64_t block_signals_for_wait(Process& process, Address mask) {
  const uint64_t kept = process.blocked_signals;
  if (mask) process.blocked_signals = process.memory.load<SignalSet>(mask).signals() & ~kHostsOwn & ~kUnblockable;
  return kept;
}

void restore_signal_mask(Process& process, uint64_t mask) { process.blocked_signals = mask; }

namespace {

// QX's struct sigaction.
struct Action {
  Address handler;
  SignalSet mask;
  int32_t flags;
  Address restorer;
};

int change_action(Process& process, int number, Address wanted, Address previous) {
  if (!may_be_named(number) || (wanted && bit_of(number) & kUnblockable)) return refuse(-1);
  SignalAction& action = process.signal_actions[number];
  if (previous) process.memory.store(previous, Action{action.handler, {{action.mask}}, action.flags, 0});
  if (wanted) {
    auto given = process.memory.load<Action>(wanted);
    action = {given.handler, given.mask.signals() & ~kUnblockable, given.flags};
  }
  return 0;
}

int change_mask(Process& process, int how, Address wanted, Address previous) {
  uint64_t mask = process.blocked_signals;
  if (wanted) {
    uint64_t given = process.memory.load<SignalSet>(wanted).signals() & ~kHostsOwn;
    switch (how) {
      case SIG_BLOCK: mask |= given; break;
      case SIG_UNBLOCK: mask &= ~given; break;
      case SIG_SETMASK: mask = given; break;
      default: return refuse(-1);
    }
  }
  if (previous) process.memory.store(previous, SignalSet{{process.blocked_signals}});
  process.blocked_signals = mask & ~kUnblockable;
  return 0;
}

// What sigsetjmp keeps after the registers, and siglongjmp gives to sigprocmask.
struct KeptMask {
  int64_t is_kept;
  SignalSet mask;
};
constexpr Address kKeptMaskOffset = 21 * kSlot;

// Gives the buffer back, for setjmp, which comes next.
Address save_mask(Process& process, Address buffer, int keep) {
  process.memory.store(buffer + kKeptMaskOffset, KeptMask{keep != 0, {{process.blocked_signals}}});
  return buffer;
}

// The arguments of sigprocmask: to set the kept mask, or to change nothing.
Pair<Pair<Address>> kept_mask(Process& process, Address buffer) {
  bool is_kept = process.memory.load<KeptMask>(buffer + kKeptMaskOffset).is_kept;
  Address mask = buffer + kKeptMaskOffset + offsetof(KeptMask, mask);
  return {{Address(is_kept ? SIG_SETMASK : SIG_BLOCK), is_kept ? mask : 0}, {0, 0}};
}

// The signal of a clock of the host's, alarm's or setitimer's, interrupts the program at its next instruction: the program that ran is
// kept whole, and the handler is called as though that instruction called it, to return to __qx_interrupt_return,
// which gives the program back. The handler runs below the program's stack by this much, whatever it held there.
constexpr uint64_t kInterruptGap = 1024;
constexpr uint64_t kStackAlignment = 16;
constexpr int kFromTheKernel = 0x80;  // SI_KERNEL, the si_code of a timer's signal
constexpr const char* kInterruptReturn = "__qx_interrupt_return";

// The signals of the host's clocks, by setitimer's numbers of them: ITIMER_REAL's (and alarm's), ITIMER_VIRTUAL's and
// ITIMER_PROF's.
constexpr int kClockSignals[] = {SIGALRM, SIGVTALRM, SIGPROF};
static_assert(ITIMER_REAL == 0 && ITIMER_VIRTUAL == 1 && ITIMER_PROF == 2 && sizeof(itimerval) == 32,
              "QX's <sys/time.h> has the host's numbers and records");

Machine* alarmed_machine;
volatile std::sig_atomic_t clock_signal_came[kLastSignal + 1];

void on_host_clock(int number) {
  clock_signal_came[number] = 1;
  alarmed_machine->interrupt_requested = 1;
}

// The clock's signal that came first in the table, taken from those that came.
int clock_signal() {
  for (int number : kClockSignals) {
    if (clock_signal_came[number]) {
      clock_signal_came[number] = 0;
      return number;
    }
  }
  return 0;
}

// Whether a signal that waits with the running thread may now be delivered.
bool has_deliverable_own_signal(const Process& process) {
  return process.thread_signals.set & ~process.blocked_signals;
}

// Calls the handler of the signal as though the instruction at `next_pc` called it; nothing when the action is to
// ignore it.
std::optional<Machine::Diversion> divert_to_handler(Process& process, int number, int code, uint64_t next_pc) {
  SignalAction& action = process.signal_actions[number];
  const Address handler = action.handler;
  if (handler == kDefaultAction && !is_ignored_by_default(number)) process.end_by_signal(number);
  if (handler == kDefaultAction || handler == kIgnoreSignal) return std::nullopt;
  Machine& machine = process.machine;
  const Address back = process.interrupt_return;
  process.interrupted.push_back({machine.context(), next_pc, process.blocked_signals});
  process.blocked_signals |= (action.mask | (action.flags & SA_NODEFER ? 0 : bit_of(number))) & ~kUnblockable;
  if (action.flags & SA_RESETHAND) action.handler = kDefaultAction;
  ++process.handled_signals;
  machine.poison(kDestroyedByCall);
  auto& s = machine.s;
  s[0] = number;
  s[1] = information_for(process, number, code);
  s[2] = 0;  // a null context
  s[kSp] = (s[kSp] - kInterruptGap) & -kStackAlignment;
  if (s[kSp] < s[kSl]) machine.grow_stack(s[kSp]);
  s[kLr] = back;
  s[kCallTarget] = handler;
  // Another that the handler's mask lets in is taken before its first instruction.
  if (has_deliverable_own_signal(process)) machine.interrupt_requested = 1;
  return Machine::Diversion{handler, back};
}

// A clock's signal that came, or else one that waits with the thread that now runs.
std::optional<Machine::Diversion> interrupt_program(Process& process, uint64_t next_pc) {
  if (const int number = clock_signal()) {
    // Another that came is taken before the instruction after this one.
    for (int other : kClockSignals) {
      if (clock_signal_came[other]) process.machine.interrupt_requested = 1;
    }
    if (!(process.blocked_signals & bit_of(number))) return divert_to_handler(process, number, kFromTheKernel, next_pc);
    send_to_process(process, number, kFromTheKernel);
  }
  if (!has_deliverable_own_signal(process)) return std::nullopt;
  const int number = __builtin_ctzll(process.thread_signals.set & ~process.blocked_signals) + 1;
  process.thread_signals.set &= ~bit_of(number);
  return divert_to_handler(process, number, process.thread_signals.codes[number], next_pc);
}

// The clock's signals, and those sent to a thread that does not run, interrupt the program between two instructions,
// and their handlers return to __qx_interrupt_return, at `interrupt_return`.
void take_interruptions(Process& process, Address interrupt_return) {
  process.interrupt_return = interrupt_return;
  process.machine.interrupt = [&process](Machine&, uint64_t next_pc) { return interrupt_program(process, next_pc); };
}

void resume_interrupted(Process& process) {
  if (process.interrupted.empty()) throw Fault(std::string(kInterruptReturn) + " with no interrupted program");
  const Interrupted interrupted = process.interrupted.back();
  process.interrupted.pop_back();
  process.machine.restore(interrupted.registers);
  process.machine.resume_at = interrupted.resume_at;
  process.blocked_signals = interrupted.restored_mask;
  if (has_deliverable_own_signal(process)) process.machine.interrupt_requested = 1;
}

// Has the simulator take the signal of a clock of the host's as the program's. With SA_RESTART the host's calls go on,
// as the program's would under a handler of signal(); sleep, nanosleep and pause end early all the same.
void take_clock_signal(Process& process, int number, Address interrupt_return) {
  alarmed_machine = &process.machine;
  take_interruptions(process, interrupt_return);
  struct sigaction host {};
  host.sa_handler = on_host_clock;
  host.sa_flags = SA_RESTART;
  sigaction(number, &host, nullptr);
}

unsigned set_alarm(Process& process, unsigned seconds, Address interrupt_return) {
  take_clock_signal(process, SIGALRM, interrupt_return);
  return alarm(seconds);
}

int set_timer(Process& process, int which, const itimerval* timer, Address old, Address interrupt_return) {
  if (which < 0 || which >= int(std::size(kClockSignals))) return refuse(-1);
  take_clock_signal(process, kClockSignals[which], interrupt_return);
  itimerval was{};
  const int result = setitimer(__itimer_which_t(which), timer, &was);
  if (result == 0 && old) process.memory.store(old, was);
  return result;
}

bool alarm_is_set() {
  itimerval timer{};
  getitimer(ITIMER_REAL, &timer);
  return timer.it_value.tv_sec || timer.it_value.tv_usec;
}

// Whether the host's clock has sent its signal or will, and the program takes it.
bool alarm_can_come(const Process& process) {
  const bool has_come = clock_signal_came[SIGALRM];
  const auto action = process.signal_actions.find(SIGALRM);
  const bool is_ignored = action != process.signal_actions.end() && action->second.handler == kIgnoreSignal;
  return (has_come || alarm_is_set()) && !(process.blocked_signals & bit_of(SIGALRM)) && !is_ignored;
}

// The host's signal is held back until the wait begins, so that it cannot come between the look and the wait.
void wait_for_host_alarm() {
  sigset_t alarm_only, before;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  sigprocmask(SIG_BLOCK, &alarm_only, &before);
  if (!clock_signal_came[SIGALRM]) {
    sigset_t waiting = before;
    sigdelset(&waiting, SIGALRM);
    sigsuspend(&waiting);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Waits for a signal from another thread, if there is one; else for the host's clock, the only sender besides the
// program, unless nothing can come of it. The signal is taken before the next instruction, that is before pause
// returns.
int pause_program(Process& process) {
  errno = EINTR;
  if (wait_among_threads_for_signal(process)) return -1;
  if (!alarm_can_come(process)) throw Fault("pause waits for a signal, and none can come: no alarm is set to send one");
  wait_for_host_alarm();
  errno = EINTR;
  return -1;
}

// While sigsuspend waits and no handler has run: the thread waits for another's signal, if there is another; else the
// host's clock's signal, when it can come, is waited for and made to wait for delivery under the suspension's mask.
// Gives whether it waited.
int wait_in_suspension(Process& process) {
  if (process.handled_signals != process.handled_when_suspended) return 0;
  if (wait_among_threads_for_signal(process)) return 1;
  if (!alarm_can_come(process)) return 0;
  wait_for_host_alarm();
  clock_signal_came[SIGALRM] = 0;
  process.pending_signals |= bit_of(SIGALRM);
  process.pending_codes[SIGALRM] = kFromTheKernel;
  return 1;
}

template <class Change>
int change_set(SignalSet* set, int number, Change change) {
  if (!may_be_named(number)) return refuse(-1);
  set->signals() = change(set->signals(), bit_of(number));
  return 0;
}

// The host's SIGPIPE would end the simulator: it only marks that it came, so that the write fails with EPIPE as the
// program's own would. A handler rather than SIG_IGN, so that a program that the program runs starts with the default.
volatile std::sig_atomic_t pipe_broke;

void on_broken_pipe(int) { pipe_broke = 1; }

void watch_broken_pipes() {
  struct sigaction host {};
  host.sa_handler = on_broken_pipe;
  host.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &host, nullptr);
}

void add_sets(Library& library) {
  library.add("sigemptyset", [](SignalSet* set) { return *set = {}, 0; });
  library.add("sigfillset", [](SignalSet* set) { return *set = {{~kHostsOwn}}, 0; });
  library.add("sigaddset", [](SignalSet* set, int number) {
    return change_set(set, number, [](uint64_t old, uint64_t bit) { return old | bit; });
  });
  library.add("sigdelset", [](SignalSet* set, int number) {
    return change_set(set, number, [](uint64_t old, uint64_t bit) { return old & ~bit; });
  });
  library.add("sigismember", [](const SignalSet* set, int number) {
    return is_signal(number) ? int((set->signals() & bit_of(number)) != 0) : refuse(-1);
  });
}

}  // namespace

// As the host's library does, the message goes out and the program ends as abort's default action ends it, whatever
// handler the program has set.
void stop_at_overflow(Process& process) {
  static constexpr char kMessage[] = "*** buffer overflow detected ***: terminated\n";
  fwrite(kMessage, 1, sizeof kMessage - 1, stderr);
  end_as_aborted(process);
}

void end_as_aborted(Process& process) { process.end_by_signal(SIGABRT); }

// The kernel sends the signal to the writer, which blocking holds back; a handler runs when the program next lets
// waiting signals in, as for one raised while blocked.
void take_broken_pipe(Process& process) {
  if (!pipe_broke) return;
  pipe_broke = 0;
  constexpr int kFromTheUser = 0;  // SI_USER, the si_code of a broken pipe's signal
  const auto action = process.signal_actions.find(SIGPIPE);
  const Address handler = action == process.signal_actions.end() ? kDefaultAction : action->second.handler;
  if (handler == kIgnoreSignal) return;
  if (handler == kDefaultAction && !(process.blocked_signals & bit_of(SIGPIPE))) process.end_by_signal(SIGPIPE);
  process.pending_signals |= bit_of(SIGPIPE);
  process.pending_codes[SIGPIPE] = kFromTheUser;
}

void add_signals(Library& library) {
  watch_broken_pipes();
  library.begin_group("c");
  add_sets(library);
  library.add("signal", [](Process& p, int number, Address handler) {
    if (!may_be_named(number) || bit_of(number) & kUnblockable) return refuse(kSignalError);
    SignalAction& action = p.signal_actions[number];
    return std::exchange(action, {handler, 0, SA_RESTART}).handler;
  });
  library.add("sigaction", change_action);
  library.add("sigpending", [](Process& p, SignalSet* set) {
    return *set = {{p.pending_signals | p.thread_signals.set}}, 0;
  });
  library.add("pause", pause_program);
  library.add("getitimer", [](int which, itimerval* timer) { return getitimer(__itimer_which_t(which), timer); });
  library.add("psignal", [](Process& p, int number, Address prefix) {
    psignal(number, prefix ? p.memory.string(prefix) : nullptr);
  });

  library.add("__qx_signal_thread", signal_thread);

  library.begin_group(nullptr);
  library.add("set_alarm", set_alarm);
  library.add("set_timer", set_timer);
  library.add("end_as_aborted", end_as_aborted);
  library.add("deliver_signal", deliver_signal);
  library.add("change_signal_mask", change_mask);
  library.add("end_signal_handler", [](Process& p, uint64_t restored) { p.blocked_signals = restored; });
  library.add("save_signal_mask", save_mask);
  library.add("saved_signal_mask", kept_mask);
  library.add("next_pending_signal", next_pending_signal);
  library.add("signal_to_send", signal_to_send);
  library.add("begin_suspension", begin_suspension);
  library.add("end_suspension", end_suspension);
  library.add("wait_in_suspension", wait_in_suspension);

  // It gives back every register as the interrupted program had it.
  library.begin_group(nullptr, RegisterSet{});
  library.add("resume_interrupted", resume_interrupted);
}

}  // namespace qx
