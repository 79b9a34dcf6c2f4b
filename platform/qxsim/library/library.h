// The table of the routines that the simulator serves. The stubs in the QX installation are made from it too.
#pragma once

#include <deque>
#include <unordered_map>

#include "library/call.h"

namespace qx {

struct Thread;

// Registers `first` to `last` of a bank.
constexpr uint64_t registers(unsigned first, unsigned last) { return (~0ull >> (63 - last)) & (~0ull << first); }

// Every routine with a row of its own destroys these.
constexpr uint64_t kAlwaysDestroyed = registers(62, 63);

// What the vector library's routines destroy, with the scratch registers from `first_scratch` upward.
constexpr uint64_t vector_library_scalars(unsigned first_scratch) {
  return registers(0, 7) | 1 << kLr | 1 << kCallTarget | registers(first_scratch, 63);
}

struct Routine {
  std::string name;
  const char* archive;  // "c" for libc.a; null for a service that only the library's own QX code uses
  RegisterSet destroyed;
  std::function<void(Call&)> serve;
};

// The N of `hostcall N`. It depends on the name alone, so programs survive changes to the table.
uint32_t service_number(std::string_view name);

class Library {
 public:
  Library();

  const std::deque<Routine>& routines() const { return routines_; }
  const Routine* find(std::string_view name) const;

  // Runs a routine, poisons what it may destroy and delivers its results.
  void serve(Process& process, uint32_t number) const;

  // Holds for the routines added from here on.
  void begin_group(const char* archive, const RegisterSet& destroyed = kDestroyedByCall) {
    archive_ = archive;
    destroyed_ = destroyed;
  }

  template <class R, class... Parameters>
  void add(std::string name, R (*function)(Parameters...)) {
    add_served_by(std::move(name), [function](Call& call) { call.run(function); });
  }
  template <class Lambda, class = decltype(&Lambda::operator())>
  void add(std::string name, Lambda lambda) {
    add(std::move(name), +lambda);
  }
  void add_served_by(std::string name, std::function<void(Call&)> serve);
  void add_alias(std::string name, std::string_view original);

 private:
  std::deque<Routine> routines_;
  std::unordered_map<uint32_t, const Routine*> by_number_;
  const char* archive_ = nullptr;
  RegisterSet destroyed_;
};

// What the checked forms of the string and print routines do when the object that they write is smaller than what
// they would write into it: they stop the program, as abort does.
[[noreturn]] void stop_at_overflow(Process& process);
// Ends the program as abort's default action does, as the host's library does where it cannot go on.
[[noreturn]] void end_as_aborted(Process& process);
// After a routine of the host's wrote into a pipe that no one reads (and so failed with EPIPE), the program takes
// SIGPIPE as its action for it says.
void take_broken_pipe(Process& process);

void add_stdio(Library& library);
void add_stdlib(Library& library);
void add_strings(Library& library);
void add_wide(Library& library);
void add_system(Library& library);
void add_file_system(Library& library);
void add_posix(Library& library);
void add_processes(Library& library);
void add_network(Library& library);
void add_options(Library& library);
void add_signals(Library& library);
void add_math(Library& library);
void add_compiler_support(Library& library);
void add_atomics(Library& library);
void add_threads(Library& library);
void add_vector_math(Library& library);
void add_cxx_support(Library& library);
void add_cxx_library(Library& library);

// While other threads run, a sleep blocks the running thread rather than the simulator. Gives whether it did.
bool sleep_among_threads(Process& process, uint64_t nanoseconds, Sleep::Unit unit, Address rest = 0);
// While other threads run, pause and sigsuspend block the running thread until one sends it a signal that it takes,
// rather than waiting for the host's clock. Gives whether it did.
bool wait_among_threads_for_signal(Process& process);
// Ends the wait of a thread that does not run, for a signal sent to it, if the wait is one that a signal ends.
void end_wait_for_signal(Process& process, Thread& thread);
// As in a child that a fork made: the running thread is the only one.
void leave_one_thread(Process& process);
// A descriptor of a record that the program reads of its own process in /proc, with the program's count of threads in
// place of the simulator's: -1 with errno set when it cannot be made, and nothing for a path that is the host's.
std::optional<int> open_own_record(const Process& process, const char* path, int flags);
// ppoll and pselect wait under the program's signal set at `mask`, if it is not null, as sigsuspend does. Returns the
// mask to give back to restore_signal_mask after the wait.
uint64_t block_signals_for_wait(Process& process, Address mask);
void restore_signal_mask(Process& process, uint64_t mask);

// Sets the host's conversions of multibyte text to those of the program's locale.
void use_program_text(const Process& process);

// The name of the C++ library's routine NAME that reads a number from a std::string, with a base or not.
std::string cxx_conversion_name(const std::string& name, bool has_base);

}  // namespace qx
