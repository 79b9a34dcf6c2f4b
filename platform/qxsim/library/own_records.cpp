// The records of /proc that a program reads of its own process. The host's describe the simulator, whose one thread
// runs all of the program's: where they count threads, the program's count stands in their place, and the rest is the
// host's record as it stands.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/threads.h"
#include "library/library.h"

namespace qx {
namespace {

// In /proc/PID/stat the count of threads is field 20. The second, the command's name, is in parentheses and may hold
// spaces and parentheses itself, so the fields are counted from the last ')', which ends the second.
constexpr int kThreadCountField = 20;
constexpr int kFieldAfterName = 3;
constexpr const char* kStatusThreadsLine = "\nThreads:\t";

// The name of a record under the program's own folder of /proc (its PID, or "self"), or an empty one.
std::string own_record(std::string_view path) {
  for (const std::string& folder : {std::string("/proc/self/"), "/proc/" + std::to_string(getpid()) + "/"}) {
    if (path.substr(0, folder.size()) != folder) continue;
    const std::string_view name = path.substr(folder.size());
    if (name == "stat" || name == "status") return std::string(name);
  }
  return {};
}

std::string host_record(const std::string& name) {
  std::ifstream file("/proc/self/" + name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The text from `begin` to the next character that is one of `ends`, in place of which `value` stands.
void replace_word(std::string& text, size_t begin, const char* ends, unsigned value) {
  if (begin > text.size()) return;
  const size_t end = text.find_first_of(ends, begin);
  text.replace(begin, (end == std::string::npos ? text.size() : end) - begin, std::to_string(value));
}

std::string with_thread_count(const std::string& name, unsigned threads) {
  std::string text = host_record(name);
  if (name == "status") {
    const size_t line = text.find(kStatusThreadsLine);
    if (line != std::string::npos) replace_word(text, line + std::strlen(kStatusThreadsLine), "\n", threads);
    return text;
  }
  size_t field = text.rfind(')');
  if (field == std::string::npos) return text;
  for (int number = kFieldAfterName; number <= kThreadCountField && field != std::string::npos; ++number)
    field = text.find(' ', field + 1);
  if (field != std::string::npos) replace_word(text, field + 1, " \n", threads);
  return text;
}

}  // namespace

std::optional<int> open_own_record(const Process& process, const char* path, int flags) {
  const std::string name = own_record(path);
  if (name.empty() || (flags & O_ACCMODE) != O_RDONLY) return std::nullopt;
  const std::string text = with_thread_count(name, process.machine.threads->live());
  const int file = memfd_create(name.c_str(), flags & O_CLOEXEC ? MFD_CLOEXEC : 0);
  if (file < 0) return -1;
  if (write(file, text.data(), text.size()) != ssize_t(text.size()) || lseek(file, 0, SEEK_SET) != 0) {
    const int failure = errno;
    close(file);
    errno = failure;
    return -1;
  }
  return file;
}

}  // namespace qx
