// The rest of the single-process part of POSIX: identities, resources, scheduling and sleeping, forwarded to the
// host; and the shell and dynamic loader that a static program has not, which fail as POSIX lets them.

#include <pwd.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <utility>

#include "core/threads.h"
#include "library/library.h"
#include "object_format.h"

namespace qx {
namespace {

static_assert(sizeof(rusage) == 144 && sizeof(rlimit) == 16 && sizeof(sched_param) == 4 && RLIMIT_NOFILE == 7 &&
                  _SC_NPROCESSORS_ONLN == 84,
              "QX's records and numbers of <sys/resource.h>, <sched.h> and <unistd.h> are the host's");

// The simulator's own use of these is not the program's, so the program's are kept apart.
constexpr int kMemoryLimits[] = {RLIMIT_DATA, RLIMIT_STACK, RLIMIT_AS};

bool is_memory_limit(int resource) {
  return std::find(std::begin(kMemoryLimits), std::end(kMemoryLimits), resource) != std::end(kMemoryLimits);
}

int get_limit(Process& process, int resource, rlimit* limit) {
  auto kept = process.memory_limits.find(resource);
  if (kept == process.memory_limits.end()) return getrlimit(__rlimit_resource_t(resource), limit);
  *limit = kept->second;
  return 0;
}

// As the host judges a new limit: only a privileged process raises its maximum.
int set_limit(Process& process, int resource, const rlimit* limit) {
  if (!is_memory_limit(resource)) return setrlimit(__rlimit_resource_t(resource), limit);
  rlimit old;
  get_limit(process, resource, &old);
  if (limit->rlim_cur > limit->rlim_max) {
    errno = EINVAL;
    return -1;
  }
  if (limit->rlim_max > old.rlim_max && geteuid() != 0) {
    errno = EPERM;
    return -1;
  }
  process.memory_limits[resource] = *limit;
  return 0;
}

constexpr size_t kMostEntropy = 256;

void add_resources(Library& library) {
  library.add("getrusage", [](int who, rusage* usage) { return getrusage(__rusage_who_t(who), usage); });
  library.add("getrlimit", get_limit);
  library.add("setrlimit", set_limit);
  library.add("getpriority", [](int which, id_t who) { return getpriority(__priority_which_t(which), who); });
  library.add("setpriority",
              [](int which, id_t who, int value) { return setpriority(__priority_which_t(which), who, value); });
  library.add("sysconf", [](int name) {
    if (name == _SC_NPROCESSORS_ONLN || name == _SC_NPROCESSORS_CONF) return long{kSimulatedCores};
    return name == _SC_PAGESIZE ? long{kPageSize} : sysconf(name);
  });
  library.add("getpagesize", [] { return int{kPageSize}; });
  // More than the host gives at once fails with EIO there, before the buffer is looked at.
  library.add("getentropy", [](Process& p, Address buffer, size_t size) {
    return getentropy(size <= kMostEntropy ? p.writable(buffer, size) : nullptr, size);
  });
}

// A set of processors, checked for the size that the program gives.
cpu_set_t* processor_set(Process& process, Address set, size_t size, Access access) {
  if (size > sizeof(cpu_set_t)) size = sizeof(cpu_set_t);
  return reinterpret_cast<cpu_set_t*>(process.memory.at(set, size, access));
}

void add_scheduling(Library& library) {
  library.add("sched_getcpu", sched_getcpu);
  library.add("sched_get_priority_max", sched_get_priority_max);
  library.add("sched_get_priority_min", sched_get_priority_min);
  library.add("sched_getscheduler", sched_getscheduler);
  library.add("sched_setscheduler", sched_setscheduler);
  library.add("sched_getparam", sched_getparam);
  library.add("sched_setparam", sched_setparam);
  library.add("sched_rr_get_interval", sched_rr_get_interval);
  library.add("sched_getaffinity", [](Process& p, pid_t process, size_t size, Address set) {
    return sched_getaffinity(process, size, processor_set(p, set, size, kWrite));
  });
  library.add("sched_setaffinity", [](Process& p, pid_t process, size_t size, Address set) {
    return sched_setaffinity(process, size, processor_set(p, set, size, kRead));
  });
  library.add("__sched_cpucount", [](Process& p, size_t size, Address set) {
    const char* bytes = p.readable(set, size);
    int count = 0;
    for (size_t i = 0; i < size; ++i) count += __builtin_popcount(static_cast<unsigned char>(bytes[i]));
    return count;
  });
  library.add("sleep", [](Process& p, unsigned seconds) {
    return sleep_among_threads(p, uint64_t{seconds} * 1000000000, Sleep::kSeconds) ? 0 : sleep(seconds);
  });
  library.add("usleep", [](Process& p, useconds_t microseconds) {
    return sleep_among_threads(p, uint64_t{microseconds} * 1000, Sleep::kMicroseconds) ? 0 : usleep(microseconds);
  });
  library.add("nanosleep", [](Process& p, const timespec* wanted, Address left) {
    if (wanted->tv_sec >= 0 && wanted->tv_nsec >= 0 && wanted->tv_nsec < 1000000000 &&
        sleep_among_threads(p, uint64_t(wanted->tv_sec) * 1000000000 + wanted->tv_nsec, Sleep::kNanoseconds, left))
      return 0;
    timespec rest{};
    int result = nanosleep(wanted, &rest);
    if (result && left) p.memory.store(left, rest);
    return result;
  });
}

// QX's struct passwd.
struct UserRecord {
  Address name, password;
  uint32_t user, group;
  Address comment, home, shell;
};

Address user_record(Process& process, const passwd* host) {
  if (!host) return 0;
  Address& record = process.user_record;
  if (!record) record = process.heap.allocate(sizeof(UserRecord));
  process.memory.store(record, UserRecord{process.constant(host->pw_name), process.constant(host->pw_passwd),
                                          host->pw_uid, host->pw_gid, process.constant(host->pw_gecos),
                                          process.constant(host->pw_dir), process.constant(host->pw_shell)});
  return record;
}

void add_identities(Library& library) {
  library.add("getpid", getpid);
  library.add("getppid", getppid);
  library.add("getpgrp", getpgrp);
  library.add("getsid", getsid);
  library.add("getuid", getuid);
  library.add("geteuid", geteuid);
  library.add("getgid", getgid);
  library.add("getegid", getegid);
  library.add("gethostname",
              [](Process& p, Address name, size_t size) { return gethostname(p.writable(name, size), size); });
  library.add("getpwuid", [](Process& p, uid_t user) { return user_record(p, getpwuid(user)); });
  library.add("getpwnam", [](Process& p, const char* name) { return user_record(p, getpwnam(name)); });
}

constexpr const char* kNoDynamicLoading = "dynamic loading is not supported: the program is a static executable";

// There is no dynamic loader.
void add_loading(Library& library) {
  library.add("dlopen", [](Process& p, Address file, int) {
    std::string name = file ? std::string(p.memory.string(file)) : "the program";
    p.dynamic_loading_error = name + ": " + kNoDynamicLoading;
    return Address{0};
  });
  library.add("dlsym", [](Process& p, Address, const char* symbol) {
    p.dynamic_loading_error = std::string(symbol) + ": " + kNoDynamicLoading;
    return Address{0};
  });
  library.add("dlclose", [](Process& p, Address) {
    p.dynamic_loading_error = kNoDynamicLoading;
    return -1;
  });
  library.add("dladdr", [](Address, Address) { return 0; });
  library.add("dlerror", [](Process& p) {
    if (p.dynamic_loading_error.empty()) return Address{0};
    return p.constant(std::exchange(p.dynamic_loading_error, {}).c_str());
  });
}

}  // namespace

void add_posix(Library& library) {
  library.begin_group("c");
  add_resources(library);
  add_scheduling(library);
  add_identities(library);
  add_loading(library);
}

}  // namespace qx
