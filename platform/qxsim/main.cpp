// qxsim: runs a QX program.

#include <csignal>
#include <cstdio>

#include "core/arithmetic.h"
#include "core/run.h"
#include "library/loader.h"
#include "tool_version.h"

namespace {

using namespace qx;

constexpr char kUsage[] = "usage: qxsim [--stats] [--trace] [--version] PROGRAM [ARGUMENTS]\n";

// As a shell reports them.
constexpr int kBadUsage = 2;
constexpr int kCannotExecute = 126;
constexpr int kStopped = 139;
constexpr int kDividedByZero = 128 + SIGFPE;

int run_and_report(Machine& machine, const Observers& observers) {
  try {
    return run(machine, observers);
  } catch (const Fault& fault) {
    std::fflush(stdout);
    std::fprintf(stderr, "qxsim: error: %s (pc %s, in %s)\n", fault.what(), hex(machine.pc).c_str(),
                 machine.describe(machine.pc).c_str());
    return dynamic_cast<const DivisionByZero*>(&fault) ? kDividedByZero : kStopped;
  }
}

}  // namespace

// Never freed, because the host's streams may still use buffers in its memory when they are flushed at exit. It has
// external linkage so that the optimiser keeps it, and the leak checker sees the machine as reachable.
qx::Machine* machine;

int main(int argc, char** argv) {
  Statistics statistics;
  Observers observers;
  int first = 1;
  while (first < argc && argv[first][0] == '-') {
    const std::string option = argv[first++];
    if (option == "--") break;
    if (option == "--help") return std::fputs(kUsage, stdout) < 0;
    if (option == "--version") return print_tool_version("qxsim");
    if (option == "--stats") {
      observers.statistics = &statistics;
    } else if (option == "--trace") {
      observers.trace = stderr;
    } else {
      std::fprintf(stderr, "qxsim: error: unknown option '%s'\n%s", option.c_str(), kUsage);
      return kBadUsage;
    }
  }
  if (first == argc) {
    std::fputs(kUsage, stderr);
    return kBadUsage;
  }

  try {
    machine = new Machine;
    load_program(*machine, {argv + first, argv + argc});
    machine->grow_stack(machine->s[kSp]);
  } catch (const Fault& fault) {
    std::fprintf(stderr, "qxsim: error: %s\n", fault.what());
    return kCannotExecute;
  }
  const int status = run_and_report(*machine, observers);
  if (observers.statistics) {
    std::fflush(nullptr);
    statistics.print(stderr);
  }
  return status;
}
