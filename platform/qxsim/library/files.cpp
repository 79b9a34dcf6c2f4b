// File descriptors, the file system and folders, forwarded to the host. QX's flags and error numbers are the host's,
// and so are its records where the static_asserts say so; the others are copied a field at a time.

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <ftw.h>
#include <glob.h>
#include <linux/random.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "library/library.h"

namespace qx {
namespace {

static_assert(O_CREAT == 0100 && O_APPEND == 02000 && AT_SYMLINK_NOFOLLOW == 0x100 && UTIME_NOW == (1 << 30) - 1 &&
                  O_CLOEXEC == 02000000 && F_SETLKW == 7 && FD_CLOEXEC == 1 && F_DUPFD_CLOEXEC == 1030 &&
                  EILSEQ == 84 && _PC_PATH_MAX == 4 && _PC_VDISABLE == 8 && RNDGETENTCNT == 0x80045200,
              "the headers of the QX installation have these numbers");
// The host's AT_FDCWD is a negative literal, which the lint takes for the same expression on both sides.
// NOLINTNEXTLINE(misc-redundant-expression)
static_assert(AT_FDCWD == -100, "the headers of the QX installation have this number");
static_assert(sizeof(flock) == 32 && offsetof(flock, l_start) == 8 && offsetof(flock, l_pid) == 24,
              "QX's struct flock is the host's");
static_assert(sizeof(winsize) == 8 && sizeof(timeval) == 16 && sizeof(timespec) == 16,
              "QX's struct winsize, timeval and timespec are the host's");

static_assert(sizeof(struct statvfs) == 112 && offsetof(struct statvfs, f_namemax) == 80 && ST_RDONLY == 1,
              "QX's struct statvfs is the host's");

struct Time {
  int64_t seconds, nanoseconds;
};

// QX's struct stat.
struct FileStatus {
  uint64_t device, inode, links;
  uint32_t mode, user, group;
  uint64_t special_device;
  int64_t size, block_size, blocks;
  Time accessed, modified, changed;
  int64_t reserved[3];
};
static_assert(sizeof(FileStatus) == sizeof(struct stat), "as <sys/stat.h> lays it out, which is as the host does");

// QX's struct dirent.
struct FolderEntry {
  uint64_t inode;
  int64_t offset;
  uint16_t record_length;
  uint8_t type;
  char name[256];
};

struct utimbuf_qx {
  int64_t accessed, modified;
};

int report_status(int result, const struct stat& host, FileStatus* status) {
  auto time_of = [](const timespec& time) { return Time{time.tv_sec, time.tv_nsec}; };
  if (result == 0)
    *status = {host.st_dev,           host.st_ino,
               host.st_nlink,         host.st_mode,
               host.st_uid,           host.st_gid,
               host.st_rdev,          host.st_size,
               host.st_blksize,       host.st_blocks,
               time_of(host.st_atim), time_of(host.st_mtim),
               time_of(host.st_ctim), {}};
  return result;
}

template <int (*Examine)(const char*, struct stat*)>
int status_of_path(const char* path, FileStatus* status) {
  struct stat host;
  return report_status(Examine(path, &host), host, status);
}

// A request that takes a record gets it checked; what the others would do with memory is not known.
int control(Process& process, int file, int command, Ellipsis rest) {
  switch (command) {
    case F_GETFD:
    case F_GETFL: return fcntl(file, command);
    case F_SETFD:
    case F_SETFL:
    case F_DUPFD:
    case F_DUPFD_CLOEXEC: return fcntl(file, command, rest.take<int>());
    case F_GETLK:
    case F_SETLK:
    case F_SETLKW: {
      Address lock = rest.take<Address>();
      if (lock % alignof(flock)) throw Fault("misaligned pointer argument " + hex(lock));
      return fcntl(file, command, process.writable(lock, sizeof(flock)));
    }
    default: errno = EINVAL; return -1;
  }
}

int control_device(Process& process, int file, unsigned long request, Ellipsis rest) {
  if (fcntl(file, F_GETFD) < 0) return -1;
  switch (request) {
    case FIONREAD: return ioctl(file, request, process.writable(rest.take<Address>(), sizeof(int)));
    case TIOCGWINSZ: return ioctl(file, request, process.writable(rest.take<Address>(), sizeof(winsize)));
    case RNDGETENTCNT: return ioctl(file, request, process.writable(rest.take<Address>(), sizeof(int)));
    default: errno = ENOTTY; return -1;
  }
}

// QX's struct iovec.
struct Buffer {
  Address base;
  uint64_t size;
};

// The program's list of buffers as the host's, each checked for what the call does with it. A count that the host
// refuses is refused before the list is read.
template <Access kAccess>
std::vector<iovec> buffers_of(Process& process, Address list, int count) {
  if (count < 0 || count > IOV_MAX) return {};
  std::vector<iovec> buffers(count);
  for (int i = 0; i < count; ++i) {
    auto buffer = process.memory.load<Buffer>(list + i * sizeof(Buffer));
    buffers[i] = {buffer.size ? process.memory.at(buffer.base, buffer.size, kAccess) : nullptr, buffer.size};
  }
  return buffers;
}

template <Access kAccess, ssize_t (*Transfer)(int, const iovec*, int)>
ssize_t transfer_buffers(Process& process, int file, Address list, int count) {
  std::vector<iovec> buffers = buffers_of<kAccess>(process, list, count);
  return Transfer(file, buffers.data(), count);
}

static_assert(sizeof(pollfd) == 8 && sizeof(fd_set) == 128 && POLLIN == 1 && POLLOUT == 4 && POLLNVAL == 0x20,
              "QX's pollfd and fd_set are the host's");

// The simulator's own descriptor is not the program's: poll finds it closed, as it would any other.
int wait_for_descriptors(Process& process, Address list, nfds_t count, int timeout) {
  pollfd* descriptors = reinterpret_cast<pollfd*>(process.writable(list, count * sizeof(pollfd)));
  std::vector<std::pair<nfds_t, int>> hidden;
  for (nfds_t i = 0; i < count; ++i)
    if (is_messages_descriptor(descriptors[i].fd)) {
      hidden.emplace_back(i, descriptors[i].fd);
      descriptors[i].fd = -1;
    }
  // A closed descriptor ends the wait at once, so the host need not wait for the others.
  int ready = poll(descriptors, count, hidden.empty() ? timeout : 0);
  for (auto [i, descriptor] : hidden) {
    descriptors[i].fd = descriptor;
    descriptors[i].revents = POLLNVAL;
  }
  return ready < 0 ? ready : ready + static_cast<int>(hidden.size());
}

fd_set* descriptor_set(Process& process, Address set) {
  return set ? reinterpret_cast<fd_set*>(process.writable(set, sizeof(fd_set))) : nullptr;
}

// A set that names the simulator's own descriptor is refused as one that names a closed descriptor would be.
bool names_messages_descriptor(int count, std::initializer_list<const fd_set*> sets) {
  for (int descriptor = 0; descriptor < std::min(count, FD_SETSIZE); ++descriptor)
    if (is_messages_descriptor(descriptor))
      for (const fd_set* set : sets)
        if (set && FD_ISSET(descriptor, set)) return true;
  return false;
}

int select_descriptors(Process& process, int count, Address reading, Address writing, Address failing,
                       Address timeout) {
  fd_set *r = descriptor_set(process, reading), *w = descriptor_set(process, writing),
         *f = descriptor_set(process, failing);
  if (names_messages_descriptor(count, {r, w, f})) return errno = EBADF, -1;
  timeval* limit = timeout ? reinterpret_cast<timeval*>(process.writable(timeout, sizeof(timeval))) : nullptr;
  return select(count, r, w, f, limit);
}

// The forms with a mask to wait under and a timeout in nanoseconds, which the host's calls are given unchanged.
int wait_for_descriptors_under_mask(Process& process, Address list, nfds_t count, const timespec* timeout,
                                    Address mask) {
  const int milliseconds = timeout ? static_cast<int>(std::min<int64_t>(
                                         timeout->tv_sec * 1000 + (timeout->tv_nsec + 999999) / 1000000, INT_MAX))
                                   : -1;
  const uint64_t kept = block_signals_for_wait(process, mask);
  const int ready = wait_for_descriptors(process, list, count, milliseconds);
  restore_signal_mask(process, kept);
  return ready;
}

int select_descriptors_under_mask(Process& process, int count, Address reading, Address writing, Address failing,
                                  const timespec* timeout, Address mask) {
  fd_set *r = descriptor_set(process, reading), *w = descriptor_set(process, writing),
         *f = descriptor_set(process, failing);
  if (names_messages_descriptor(count, {r, w, f})) return errno = EBADF, -1;
  const uint64_t kept = block_signals_for_wait(process, mask);
  const int ready = pselect(count, r, w, f, timeout, nullptr);
  restore_signal_mask(process, kept);
  return ready;
}

void add_descriptors(Library& library) {
  library.add("open", [](Process& p, const char* path, int flags, Ellipsis rest) {
    if (std::optional<int> record = open_own_record(p, path, flags)) return *record;
    return open(path, flags, flags & O_CREAT ? rest.take<mode_t>() : 0);
  });
  library.add("creat", creat);
  // As though the simulator's own descriptor were not there.
  library.add("close", [](int file) { return is_messages_descriptor(file) ? (errno = EBADF, -1) : close(file); });
  library.add("read", [](Process& p, int file, Address buffer, size_t size) {
    return read(file, p.writable(buffer, size), size);
  });
  library.add("write", [](Process& p, int file, Address buffer, size_t size) {
    return write(file, p.readable(buffer, size), size);
  });
  library.add("pread", [](Process& p, int file, Address buffer, size_t size, off_t offset) {
    return pread(file, p.writable(buffer, size), size, offset);
  });
  library.add("pwrite", [](Process& p, int file, Address buffer, size_t size, off_t offset) {
    return pwrite(file, p.readable(buffer, size), size, offset);
  });
  // The C library's poll, select and their kin call these; with other threads running they only look, and wait
  // among the threads.
  library.add("__qx_poll", wait_for_descriptors);
  library.add("__qx_select", select_descriptors);
  library.add("__qx_ppoll", wait_for_descriptors_under_mask);
  library.add("__qx_pselect", select_descriptors_under_mask);
  library.add("readv", transfer_buffers<kWrite, readv>);
  library.add("writev", transfer_buffers<kRead, writev>);
  library.add("lseek", lseek);
  library.add("fcntl", control);
  library.add("ioctl", control_device);
  library.add("dup", dup);
  library.add("dup2", [](int from, int to) {
    return is_messages_descriptor(from) || is_messages_descriptor(to) ? (errno = EBADF, -1) : dup2(from, to);
  });
  library.add("pipe", [](Process& p, Address ends) { return pipe(reinterpret_cast<int*>(p.writable(ends, 8))); });
  library.add("ftruncate", ftruncate);
  library.add("fsync", fsync);
  library.add("fdatasync", fdatasync);
  library.add("isatty", isatty);
  library.add("fstat", [](int file, FileStatus* status) {
    struct stat host;
    return report_status(fstat(file, &host), host, status);
  });
  library.add("fchmod", fchmod);
  library.add("fchown", fchown);
}

// Writes a path that the host made into the program's buffer, or into a new block when there is none.
Address give_path(Process& process, const char* path, Address buffer, size_t size) {
  if (!path) return 0;
  if (!buffer) return process.duplicate(path);
  if (std::strlen(path) >= size) {
    errno = ERANGE;
    return 0;
  }
  process.write_string(buffer, path);
  return buffer;
}

// Replaces the template's last six characters as the host does, in the program's memory.
template <class Make>
auto make_unique_name(Process& process, Address name, Make make) {
  std::string copy(process.memory.string(name));
  auto result = make(copy.data());
  process.write_string(name, copy);
  return result;
}

const timespec* checked_times(Process& process, Address times) {
  return reinterpret_cast<const timespec*>(process.readable(times, 2 * sizeof(timespec)));
}

// The start of QX's glob_t, which is the host's.
struct PathList {
  uint64_t count;
  Address list;
  uint64_t offset;
  int32_t flags;
};

// The host finds the new paths alone; the program's list is made anew from the reserved slots, the paths that it held
// under GLOB_APPEND, and those. An error routine of the program's is not called: the host's glob has none.
int find_paths(Process& process, const char* pattern, int flags, Address /*on_error*/, Address result) {
  PathList paths = process.memory.load<PathList>(result);
  glob_t found{};
  const int status = glob(pattern, flags & ~(GLOB_APPEND | GLOB_DOOFFS), nullptr, &found);
  const std::unique_ptr<glob_t, void (*)(glob_t*)> owner(&found, globfree);  // also after a failure
  const bool append = flags & GLOB_APPEND;
  const uint64_t reserved = flags & GLOB_DOOFFS ? paths.offset : 0;
  std::vector<Address> list(reserved, 0);
  if (append && paths.list)
    for (uint64_t i = 0; i < paths.count; ++i)
      list.push_back(process.memory.load<Address>(paths.list + (reserved + i) * sizeof(Address)));
  const size_t kept = list.size();
  for (size_t i = 0; i < found.gl_pathc; ++i) list.push_back(process.duplicate(found.gl_pathv[i]));
  list.push_back(0);
  const Address block = process.heap.allocate(list.size() * sizeof(Address));
  if (!block || std::find(list.begin() + kept, list.end() - 1, 0) != list.end() - 1) {
    for (size_t i = kept; i + 1 < list.size(); ++i) process.heap.release(list[i]);
    if (block) process.heap.release(block);
    return GLOB_NOSPACE;
  }
  // As on the host, a search that found nothing leaves no list, unless slots are reserved.
  Address kept_list = block;
  if (list.size() == 1 && !(flags & GLOB_DOOFFS)) {
    process.heap.release(block);
    kept_list = 0;
  }
  if (kept_list) process.write(block, {reinterpret_cast<const char*>(list.data()), list.size() * sizeof(Address)});
  if (append && paths.list) process.heap.release(paths.list);
  paths.count = list.size() - 1 - reserved;
  paths.list = kept_list;
  paths.offset = reserved;
  if (status == 0) paths.flags = found.gl_flags | (flags & (GLOB_APPEND | GLOB_DOOFFS));  // a failure leaves them
  process.memory.store(result, paths);
  return status;
}

void free_paths(Process& process, Address result) {
  PathList paths = process.memory.load<PathList>(result);
  if (paths.list) {
    for (uint64_t i = 0; i < paths.count; ++i)
      process.heap.release(process.memory.load<Address>(paths.list + (paths.offset + i) * sizeof(Address)));
    process.heap.release(paths.list);
  }
  paths.list = 0;
  process.memory.store(result, paths);
}

void add_paths(Library& library) {
  library.add("access", access);
  library.add("pathconf", pathconf);
  library.add("fpathconf", fpathconf);
  library.add("unlink", unlink);
  library.add("truncate", truncate);
  library.add("mkdir", mkdir);
  library.add("rmdir", rmdir);
  library.add("chdir", chdir);
  library.add("chmod", chmod);
  library.add("chown", chown);
  library.add("lchown", lchown);
  library.add("link", link);
  library.add("symlink", symlink);
  library.add("umask", umask);
  library.add("statvfs", [](const char* path, struct statvfs* status) { return statvfs(path, status); });
  library.add("fstatvfs", [](int file, struct statvfs* status) { return fstatvfs(file, status); });
  library.add("stat", status_of_path<stat>);
  library.add("lstat", status_of_path<lstat>);
  library.add("getcwd", [](Process& p, Address buffer, size_t size) {
    char path[PATH_MAX];
    if (buffer && size == 0) {
      errno = EINVAL;
      return Address{0};
    }
    return give_path(p, getcwd(path, sizeof path), buffer, buffer ? size : SIZE_MAX);
  });
  library.add("realpath", [](Process& p, const char* path, Address buffer) {
    char resolved[PATH_MAX];
    return give_path(p, realpath(path, resolved), buffer, PATH_MAX);
  });
  library.add("readlink", [](Process& p, const char* path, Address buffer, size_t size) {
    return readlink(path, p.writable(buffer, size), size);
  });
  library.add("utime", [](Process& p, const char* path, Address times) {
    if (!times) return utime(path, nullptr);
    auto given = p.memory.load<utimbuf_qx>(times);
    utimbuf host{given.accessed, given.modified};
    return utime(path, &host);
  });
  library.add("utimes", [](Process& p, const char* path, Address times) {
    return utimes(path, times ? reinterpret_cast<const timeval*>(p.readable(times, 2 * sizeof(timeval))) : nullptr);
  });
  library.add("utimensat", [](Process& p, int folder, const char* path, Address times, int flags) {
    return utimensat(folder, path, times ? checked_times(p, times) : nullptr, flags);
  });
  library.add("futimens", [](Process& p, int file, Address times) {
    return futimens(file, times ? checked_times(p, times) : nullptr);
  });
  library.add("mkstemp", [](Process& p, Address name) { return make_unique_name(p, name, mkstemp); });
  library.add("mkstemps", [](Process& p, Address name, int suffix) {
    return make_unique_name(p, name, [suffix](char* copy) { return mkstemps(copy, suffix); });
  });
  library.add("mkostemp", [](Process& p, Address name, int flags) {
    return make_unique_name(p, name, [flags](char* copy) { return mkostemp(copy, flags); });
  });
  library.add("mkdtemp", [](Process& p, Address name) {
    return make_unique_name(p, name, [](char* copy) { return mkdtemp(copy) != nullptr; }) ? name : 0;
  });
  library.add("fnmatch", fnmatch);
  library.add("glob", find_paths);
  library.add("globfree", free_paths);
}

Folder& folder(Process& process, Address handle) {
  auto& folders = process.folders;
  if (handle - 1 >= folders.size() || !folders[handle - 1].host) throw Fault(hex(handle) + " is not an open folder");
  return folders[handle - 1];
}

Address open_folder(Process& process, DIR* host) {
  if (!host) return 0;
  Address entry = process.heap.allocate_zeros(sizeof(FolderEntry));
  if (!entry) {
    closedir(host);
    errno = ENOMEM;
    return 0;
  }
  process.folders.push_back({host, entry});
  return process.folders.size();
}

FolderEntry program_entry(const dirent& host) {
  FolderEntry entry{host.d_ino, host.d_off, sizeof(FolderEntry), host.d_type, {}};
  std::strncpy(entry.name, host.d_name, sizeof entry.name - 1);
  return entry;
}

Address read_folder(Process& process, Address handle) {
  Folder& open = folder(process, handle);
  const dirent* host = readdir(open.host);
  if (!host) return 0;
  process.memory.store(open.entry, program_entry(*host));
  return open.entry;
}

// scandir of libc.s reads the folder whole here, then has each entry of it in a block of its own, which its filter
// sees, and makes the list of those that it keeps.
int scan_folder(Process& process, const char* path) {
  DIR* host = opendir(path);
  if (!host) return -1;
  process.scanned_entries.clear();
  process.kept_entries.clear();
  while (const dirent* entry = readdir(host)) {
    const FolderEntry copy = program_entry(*entry);
    process.scanned_entries.emplace_back(reinterpret_cast<const char*>(&copy), sizeof copy);
  }
  closedir(host);
  return process.scanned_entries.size();
}

Address scanned_entry(Process& process, size_t number) {
  const Address block = process.heap.allocate(sizeof(FolderEntry));
  if (block) process.write(block, process.scanned_entries.at(number));
  return block;
}

// An empty list is a null pointer, as on the host.
int list_scanned_entries(Process& process, Address list_at) {
  std::vector<Address>& kept = process.kept_entries;
  Address list = 0;
  if (!kept.empty()) {
    list = process.heap.allocate(kept.size() * sizeof(Address));
    if (!list) {
      for (Address block : kept) process.heap.release(block);
      kept.clear();
      errno = ENOMEM;
      return -1;
    }
    process.write(list, {reinterpret_cast<const char*>(kept.data()), kept.size() * sizeof(Address)});
  }
  process.memory.store(list_at, list);
  const int count = kept.size();
  kept.clear();
  process.scanned_entries.clear();
  return count;
}

void add_folder_scans(Library& library) {
  library.add("scan_folder", scan_folder);
  library.add("scanned_entry", scanned_entry);
  library.add("keep_scanned_entry", [](Process& p, Address block, int selected) {
    if (selected)
      p.kept_entries.push_back(block);
    else
      p.heap.release(block);
  });
  library.add("list_scanned_entries", list_scanned_entries);
  library.add("alphasort", [](Process& p, Address a, Address b) {
    auto name = [&](Address entry) {
      return p.memory.string(p.memory.load<Address>(entry) + offsetof(FolderEntry, name));
    };
    return strcoll(name(a), name(b));
  });
}

// The host's walk runs whole before the program's routine is called, so that each of its calls comes back to libc.s.
constexpr int kOldWalk = -1;  // ftw, which has no flags
constexpr int kChangeFolder = FTW_CHDIR;
constexpr int kAnswersSteer = FTW_ACTIONRETVAL;
constexpr uint64_t kWalkStatusAt = sizeof(FTW);
constexpr uint64_t kWalkPathAt = kWalkStatusAt + sizeof(FileStatus);

// The host's ftw and nftw take a plain routine, which finds the walk that it adds to here.
Walk* walk_in_progress;

void note_step(const char* path, const struct stat* host, int kind, int base, int level) {
  FileStatus status{};
  if (host) report_status(0, *host, &status);
  std::string folder;
  if (walk_in_progress->flags != kOldWalk && (walk_in_progress->flags & kChangeFolder)) {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here)) folder = here;
  }
  walk_in_progress->steps.push_back(
      {path, std::string(reinterpret_cast<const char*>(&status), sizeof status), kind, base, level, folder});
}

// Gives the block for the steps, or 0 when the walk failed at once. The routine is libc.s's to call.
Address begin_walk(Process& process, const char* path, Address /*routine*/, int open_files, int flags) {
  Walk walk;
  walk.flags = flags;
  char here[PATH_MAX];
  if (getcwd(here, sizeof here)) walk.start_folder = here;
  walk_in_progress = &walk;
  const int result =
      flags == kOldWalk
          ? ftw(
                path, [](const char* p, const struct stat* s, int kind) { return note_step(p, s, kind, 0, 0), 0; },
                open_files)
          : nftw(
                path,
                [](const char* p, const struct stat* s, int kind, FTW* place) {
                  return note_step(p, kind == FTW_NS ? nullptr : s, kind, place->base, place->level), 0;
                },
                open_files, flags & ~kAnswersSteer);
  walk_in_progress = nullptr;
  if (!walk.start_folder.empty()) chdir(walk.start_folder.c_str());
  if (result != 0) return 0;
  size_t longest = 0;
  for (const WalkStep& step : walk.steps) longest = std::max(longest, step.path.size());
  walk.block = process.heap.allocate(kWalkPathAt + longest + 1);
  if (!walk.block) {
    errno = ENOMEM;
    return 0;
  }
  process.walks.push_back(std::move(walk));
  return process.walks.back().block;
}

// Fills the block for the next step; gives what the file is and whether there was one.
Pair<int64_t> next_walk_step(Process& process) {
  Walk& walk = process.walks.back();
  if (walk.next == walk.steps.size()) return {0, 0};
  const WalkStep& step = walk.steps[walk.next];
  if (!step.folder.empty()) chdir(step.folder.c_str());
  const FTW place{step.base, step.level};
  process.write(walk.block, {reinterpret_cast<const char*>(&place), sizeof place});
  process.write(walk.block + kWalkStatusAt, step.status);
  process.write_string(walk.block + kWalkPathAt, step.path);
  return {step.kind, 1};
}

// The following steps below `folder`.
void skip_below(Walk& walk, const std::string& folder) {
  const std::string prefix = folder + "/";
  while (walk.next < walk.steps.size() && walk.steps[walk.next].path.rfind(prefix, 0) == 0) ++walk.next;
}

// Takes the routine's answer for the step; gives whether the walk stops, and with what.
Pair<int64_t> answer_walk_step(Process& process, int answer) {
  Walk& walk = process.walks.back();
  const WalkStep& step = walk.steps[walk.next++];
  if (walk.flags == kOldWalk || !(walk.flags & kAnswersSteer)) return {answer != 0, answer};
  if (answer == FTW_STOP) return {1, answer};
  if (answer == FTW_SKIP_SUBTREE && step.kind == FTW_D) skip_below(walk, step.path);
  if (answer == FTW_SKIP_SIBLINGS) skip_below(walk, step.path.substr(0, std::max(step.base - 1, 0)));
  return {0, 0};
}

int end_walk(Process& process, int result) {
  Walk& walk = process.walks.back();
  if (!walk.start_folder.empty() && walk.flags != kOldWalk && (walk.flags & kChangeFolder))
    chdir(walk.start_folder.c_str());
  process.heap.release(walk.block);
  process.walks.pop_back();
  return result;
}

void add_folders(Library& library) {
  add_folder_scans(library);
  library.add("begin_walk", begin_walk);
  library.add("next_walk_step", next_walk_step);
  library.add("answer_walk_step", answer_walk_step);
  library.add("end_walk", end_walk);
  library.add("opendir", [](Process& p, const char* path) { return open_folder(p, opendir(path)); });
  library.add("fdopendir", [](Process& p, int file) { return open_folder(p, fdopendir(file)); });
  library.add("readdir", read_folder);
  library.add("rewinddir", [](Process& p, Address handle) { rewinddir(folder(p, handle).host); });
  library.add("dirfd", [](Process& p, Address handle) { return dirfd(folder(p, handle).host); });
  library.add("closedir", [](Process& p, Address handle) {
    Folder& open = folder(p, handle);
    p.heap.release(open.entry);
    return closedir(std::exchange(open.host, nullptr));
  });
}

}  // namespace

void add_file_system(Library& library) {
  library.begin_group("c");
  add_descriptors(library);
  add_paths(library);
  add_folders(library);
}

}  // namespace qx
