// qxsim: runs a QX program.

#include <sys/auxv.h>
#include <sys/resource.h>

#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/arithmetic.h"
#include "core/messages.h"
#include "core/run.h"
#include "core/threads.h"
#include "library/loader.h"
#include "tool_version.h"

namespace {

using namespace qx;

constexpr char kUsage[] =
    "usage: qxsim [--stats] [--trace] [--strict] [--max-instructions N] [--max-heap BYTES] [--schedule-seed N] "
    "[--child] [--version] PROGRAM [ARGUMENTS]\n";

// As a shell reports them.
constexpr int kBadUsage = 2;
constexpr int kOutOfInstructions = 124;  // as for a time-out
constexpr int kDeadlocked = 125;
constexpr int kCannotExecute = 126;
constexpr int kStopped = 139;
constexpr int kDividedByZero = 128 + SIGFPE;

int run_and_report(Machine& machine, const Observers& observers, uint64_t max_instructions) {
  try {
    return run(machine, observers, max_instructions);
  } catch (const Deadlock& deadlock) {
    charge_thread(machine, observers);
    std::fflush(stdout);
    std::fprintf(messages(), "qxsim: error: %s\n", deadlock.what());
    return kDeadlocked;
  } catch (const Fault& fault) {
    charge_thread(machine, observers);
    std::fflush(stdout);
    const std::string line = machine.source_line ? machine.source_line(machine.pc) : "";
    std::fprintf(messages(), "qxsim: error: %s (pc %s, in %s%s)\n", fault.what(), hex(machine.pc).c_str(),
                 machine.describe(machine.pc).c_str(), line.c_str());
    if (dynamic_cast<const DivisionByZero*>(&fault)) return kDividedByZero;
    return dynamic_cast<const OutOfInstructions*>(&fault) ? kOutOfInstructions : kStopped;
  }
}

// A count of 1 or more (or 0 where `zero` allows it) for `option`; the message tells what is wrong with the text
// otherwise.
std::optional<uint64_t> count_of(const std::string& option, const char* text, std::string& message, bool zero = false) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long count = text ? std::strtoull(text, &end, 10) : 0;
  const bool is_number = text && *text >= '0' && *text <= '9' && *end == '\0';
  if (is_number && errno == ERANGE) {
    message = option + " " + text + " is too large: the largest count is " +
              std::to_string(std::numeric_limits<uint64_t>::max());
    return std::nullopt;
  }
  if (!is_number || (count == 0 && !zero)) {
    message = option + (zero ? " needs a number" : " needs a count of 1 or more");
    return std::nullopt;
  }
  return count;
}

// A child's parent waits for it, and must see the signal that ended the program as the signal that ended this
// process, without a core file of the simulator's.
void end_by_signal(int number) {
  std::fflush(nullptr);
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  std::signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(number);
}

// Whether the kernel's binfmt_misc started this simulator for a QX program that was executed by name: the file that
// was executed is then the program's, not the simulator's. Whoever executed it waits for the program as for one of
// the host's, which a signal ends: a fault too, as the kernel's would.
bool run_by_name() {
  const char* executed = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  return executed && is_qx_program(executed);
}

// Each thread's share, when the program had more than the first.
void print_thread_statistics(Machine& machine, std::FILE* file) {
  const auto& threads = machine.threads->all();
  if (threads.size() == 1) return;
  for (const auto& thread : threads)
    std::fprintf(file, "thread %u: instructions %" PRIu64 ", cycles %" PRIu64 "\n", thread->id, thread->instructions,
                 thread->cycles);
}

}  // namespace

// Never freed, because the host's streams may still use buffers in its memory when they are flushed at exit. It has
// external linkage so that the optimiser keeps it, and the leak checker sees the machine as reachable.
qx::Machine* machine;

int main(int argc, char** argv) {
  open_messages();
  Statistics statistics;
  Observers observers;
  bool strict = false;
  bool is_child = false;
  uint64_t max_instructions = kNoLimit;
  std::optional<uint64_t> seed;
  uint64_t heap_limit = Machine::kDefaultHeapLimit;
  int first = 1;
  while (first < argc && argv[first][0] == '-') {
    const std::string option = argv[first++];
    if (option == "--") break;
    if (option == "--help") return std::fputs(kUsage, stdout) < 0;
    if (option == "--version") return print_tool_version("qxsim");
    if (option == "--stats") {
      observers.statistics = &statistics;
    } else if (option == "--trace") {
      observers.trace = messages();
    } else if (option == "--strict") {
      strict = true;
    } else if (option == "--child") {
      is_child = true;
    } else if (option == "--max-instructions" || option == "--max-heap") {
      std::string message;
      const std::optional<uint64_t> count = count_of(option, first < argc ? argv[first++] : nullptr, message);
      if (!count) {
        std::fprintf(stderr, "qxsim: error: %s\n%s", message.c_str(), kUsage);
        return kBadUsage;
      }
      (option == "--max-heap" ? heap_limit : max_instructions) = *count;
    } else if (option == "--schedule-seed") {
      std::string message;
      seed = count_of("--schedule-seed", first < argc ? argv[first++] : nullptr, message, true);
      if (!seed) {
        std::fprintf(stderr, "qxsim: error: %s\n%s", message.c_str(), kUsage);
        return kBadUsage;
      }
    } else {
      std::fprintf(stderr, "qxsim: error: unknown option '%s'\n%s", option.c_str(), kUsage);
      return kBadUsage;
    }
  }
  if (first == argc) {
    std::fprintf(stderr, "qxsim: error: no program to run\n%s", kUsage);
    return kBadUsage;
  }

  const bool by_name = run_by_name();
  try {
    machine = new Machine(strict);
    machine->heap_limit = heap_limit;
    machine->is_child = is_child || by_name;
    if (seed) machine->threads->seed(*seed);
    // The options but --child, which a program's exec passes on only from a child.
    std::vector<std::string> simulator;
    for (int i = 0; i < first; ++i) {
      if (std::string_view(argv[i]) != "--child" && std::string_view(argv[i]) != "--") simulator.push_back(argv[i]);
    }
    load_program(*machine, {argv + first, argv + argc}, simulator);
    machine->grow_stack(machine->s[kSp]);
  } catch (const Fault& fault) {
    std::fprintf(messages(), "qxsim: error: %s\n", fault.what());
    return kCannotExecute;
  }
  const int status = run_and_report(*machine, observers, max_instructions);
  if (observers.statistics) {
    std::fflush(nullptr);
    statistics.print(messages());
    print_thread_statistics(*machine, messages());
  }
  if (by_name && !machine->ending_signal && (status == kStopped || status == kDividedByZero))
    machine->ending_signal = status == kStopped ? SIGSEGV : SIGFPE;
  if (machine->is_child && machine->ending_signal) end_by_signal(machine->ending_signal);
  return status;
}
