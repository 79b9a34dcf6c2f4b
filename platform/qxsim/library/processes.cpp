// New processes. __qx_fork forks the simulator, so the child is a copy of the simulated machine (the C library's fork
// runs the program's fork handlers around it); exec of a QX program runs it under a new simulator with this one's
// options; wait and waitpid are the host's. A child's strict checks are its own simulator's, whose messages and status
// reach the parent as any child's do.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "core/messages.h"
#include "library/library.h"
#include "library/loader.h"
#include "object_format.h"

namespace qx {
namespace {

static_assert(WNOHANG == 1 && WUNTRACED == 2, "the numbers of QX's headers are the host's");

// What a forked copy starts with: no alarm of its parent's is set for it, and no signal waits, as POSIX has it.
void begin_child(Process& process) {
  process.machine.is_child = true;
  process.pending_signals = 0;
  process.pending_codes.clear();
  process.thread_signals = {};
  leave_one_thread(process);
}

pid_t fork_process(Process& process) {
  const pid_t child = fork();
  if (child == 0) begin_child(process);
  return child;
}

// The null-terminated list of strings at the address, as execve and the program's main receive them.
std::vector<std::string> string_list(Process& process, Address list) {
  std::vector<std::string> strings;
  for (Address entry; (entry = process.memory.load<Address>(list)) != 0; list += kSlot)
    strings.emplace_back(process.memory.string(entry));
  return strings;
}

std::vector<char*> host_list(std::vector<std::string>& strings) {
  std::vector<char*> list;
  for (std::string& text : strings) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

// A QX program runs under a simulator with this one's options, marked as a child if this one is; anything else is
// the host's to run. Returns only when the host's execve fails.
int execute(Process& process, const std::string& path, std::vector<std::string> arguments,
            std::vector<std::string> environment) {
  std::vector<char*> host_environment = host_list(environment);
  if (!is_qx_program(path)) return execve(path.c_str(), host_list(arguments).data(), host_environment.data());
  std::vector<std::string> command = process.simulator_command;
  if (process.machine.is_child) command.emplace_back("--child");
  command.emplace_back("--");
  command.push_back(path);  // the simulator gives the program its file as argv[0]
  if (!arguments.empty()) command.insert(command.end(), arguments.begin() + 1, arguments.end());
  std::fflush(messages());
  return execve("/proc/self/exe", host_list(command).data(), host_environment.data());
}

std::vector<std::string> host_environment() {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable) variables.emplace_back(*variable);
  return variables;
}

// As the host's execvp looks: a name without a slash in each folder of PATH, until one can be executed.
int execute_found(Process& process, const std::string& name, std::vector<std::string> arguments) {
  if (name.find('/') != std::string::npos) return execute(process, name, std::move(arguments), host_environment());
  if (name.empty()) return errno = ENOENT, -1;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/bin:/usr/bin";
  int failure = ENOENT;
  for (size_t begin = 0; begin <= folders.size();) {
    size_t end = folders.find(':', begin);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(begin, end - begin);
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) {
      execute(process, candidate, arguments, host_environment());
      failure = errno;
    } else if (errno == EACCES) {
      failure = EACCES;
    }
    begin = end + 1;
  }
  return errno = failure, -1;
}

// The strings of execl's list, which ends with a null pointer; `rest` is left after it.
std::vector<std::string> listed_arguments(Process& process, Address first, VaList& rest) {
  std::vector<std::string> arguments;
  for (Address argument = first; argument; argument = rest.take<Address>())
    arguments.emplace_back(process.memory.string(argument));
  return arguments;
}

// What clone gives its stub: the child's id, and in the child the routine, its first %sp and its argument. A child
// shares nothing with its parent, so it is a fork whose child runs the routine on the stack given. The stack lies in
// the program's own memory, where the stack's limit has no meaning: %sl is cleared so that no routine asks to grow it.
using Cloned = Pair<Pair<uint64_t>>;

Cloned clone_process(Process& process, Address routine, Address stack, int flags, Address argument) {
  constexpr int kExitSignal = 0xff;  // the low byte names the signal that the parent gets when the child ends
  if ((flags & ~kExitSignal) != 0) return {{(errno = EINVAL, uint64_t(-1)), 0}, {0, 0}};
  const pid_t child = fork_process(process);
  if (child != 0) return {{uint64_t(int64_t(child)), 0}, {0, 0}};
  process.machine.s[kSl] = 0;
  const Address first_sp = (stack & -kStackAlignment) - kArgumentArea - 8 * kSlot;
  return {{0, routine}, {first_sp, argument}};
}

pid_t wait_for(Process& process, pid_t child, Address status, int options) {
  int host_status = 0;
  const pid_t ended = waitpid(child, &host_status, options);
  if (ended > 0 && status) process.memory.store(status, host_status);
  return ended;
}

// The command runs in the host's shell, which runs a QX program that it names under the simulator only where the
// kernel has been told to (qx-binfmt). The status is waitpid's, or what the host's system says of a shell that could
// not run.
int run_in_shell(Process& process, Address command) {
  return system(command ? process.memory.string(command) : nullptr);
}

}  // namespace

void add_processes(Library& library) {
  library.begin_group("c");
  library.add("__qx_fork", fork_process);
  library.add("system", run_in_shell);
  library.add("waitpid", wait_for);
  library.add("wait", [](Process& p, Address status) { return wait_for(p, -1, status, 0); });
  library.add("execve", [](Process& p, const char* path, Address arguments, Address environment) {
    return execute(p, path, string_list(p, arguments), string_list(p, environment));
  });
  library.add("execv", [](Process& p, const char* path, Address arguments) {
    return execute(p, path, string_list(p, arguments), host_environment());
  });
  library.add("execvp", [](Process& p, const char* name, Address arguments) {
    return execute_found(p, name, string_list(p, arguments));
  });
  library.add("execl", [](Process& p, const char* path, Address first, Ellipsis rest) {
    return execute(p, path, listed_arguments(p, first, rest), host_environment());
  });
  library.add("execlp", [](Process& p, const char* name, Address first, Ellipsis rest) {
    return execute_found(p, name, listed_arguments(p, first, rest));
  });
  library.add("execle", [](Process& p, const char* path, Address first, Ellipsis rest) {
    std::vector<std::string> arguments = listed_arguments(p, first, rest);
    return execute(p, path, std::move(arguments), string_list(p, rest.take<Address>()));
  });
  library.begin_group(nullptr);
  library.add("clone_process", clone_process);
}

}  // namespace qx
