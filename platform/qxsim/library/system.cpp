// File descriptors, anonymous memory, clocks and the calendar. QX's flags and error numbers are the host's.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "library/library.h"
#include "object_format.h"

namespace qx {
namespace {

static_assert(O_CREAT == 0100 && O_APPEND == 02000 && MAP_ANONYMOUS == 0x20 && EILSEQ == 84,
              "the headers of the QX installation have these numbers");

// The records of the installation's headers that differ from the host's.
struct FileStatus {
  int64_t size;
  int64_t modified;
  uint32_t mode;
};

struct CalendarTime {
  int second, minute, hour, day, month, year, weekday, day_of_year, is_summer;
};

int report_status(int result, const struct stat& host, FileStatus* status) {
  if (result == 0) *status = {host.st_size, host.st_mtime, host.st_mode};
  return result;
}

void add_descriptors(Library& library) {
  library.add("open", [](const char* path, int flags, Ellipsis rest) {
    return open(path, flags, flags & O_CREAT ? rest.take<mode_t>() : 0);
  });
  library.add("creat", creat);
  library.add("close", close);
  library.add("read", [](Process& p, int file, Address buffer, size_t size) {
    return read(file, p.writable(buffer, size), size);
  });
  library.add("write", [](Process& p, int file, Address buffer, size_t size) {
    return write(file, p.readable(buffer, size), size);
  });
  library.add("lseek", lseek);
  library.add("isatty", isatty);
  library.add("access", access);
  library.add("unlink", unlink);
  library.add("stat", [](const char* path, FileStatus* status) {
    struct stat host;
    return report_status(stat(path, &host), host, status);
  });
  library.add("fstat", [](int file, FileStatus* status) {
    struct stat host;
    return report_status(fstat(file, &host), host, status);
  });
}

// A fixed address can be had below the image, where nothing else lies.
Address map_memory(Process& process, Address address, size_t size, int, int flags) {
  constexpr Address kFailed = ~Address{0};
  bool is_free = address && address % kPageSize == 0 && address < kImageBase && size <= kImageBase - address;
  if (!(flags & MAP_ANONYMOUS) || size == 0 || (flags & MAP_FIXED && !is_free)) {
    errno = EINVAL;
    return kFailed;
  }
  if (flags & MAP_FIXED)
    std::memset(process.memory.map(address, size, kRead | kWrite), 0, size);
  else
    address = process.heap.allocate_zeros(std::max(size, align_up(size, kPageSize)), kPageSize);
  return address ? address : kFailed;
}

tm to_host(const CalendarTime& t) {
  return {t.second, t.minute, t.hour, t.day, t.month, t.year, t.weekday, t.day_of_year, t.is_summer, 0, nullptr};
}

CalendarTime from_host(const tm& t) {
  return {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year, t.tm_wday, t.tm_yday, t.tm_isdst};
}

template <tm* (*Convert)(const time_t*)>
Address break_down(Process& process, const time_t* time) {
  const tm* host = Convert(time);
  if (!host) return 0;
  if (!process.calendar_time) process.calendar_time = process.heap.allocate(sizeof(CalendarTime));
  process.memory.store(process.calendar_time, from_host(*host));
  return process.calendar_time;
}

void add_time(Library& library) {
  library.add("clock", clock);
  library.add("clock_gettime", clock_gettime);
  library.add("gettimeofday", [](timeval* now) { return gettimeofday(now, nullptr); });
  library.add("time", [](Process& p, Address copy) {
    time_t now = time(nullptr);
    if (copy) p.memory.store(copy, now);
    return now;
  });
  library.add("difftime", difftime);
  library.add("gmtime", break_down<gmtime>);
  library.add("localtime", break_down<localtime>);
  library.add("mktime", [](CalendarTime* calendar) {
    tm host = to_host(*calendar);
    time_t time = mktime(&host);
    *calendar = from_host(host);
    return time;
  });
  library.add("ctime", [](Process& p, const time_t* time) { return p.constant(ctime(time)); });
  library.add("asctime", [](Process& p, const CalendarTime* calendar) {
    tm host = to_host(*calendar);
    return p.constant(asctime(&host));
  });
  library.add("strftime",
              [](Process& p, Address buffer, size_t size, const char* format, const CalendarTime* calendar) {
                tm host = to_host(*calendar);
                return strftime(p.writable(buffer, size), size, format, &host);
              });
}

}  // namespace

void add_system(Library& library) {
  library.begin_group("c");
  add_descriptors(library);
  add_time(library);
  library.add("__errno_location", [](Process& p) { return &p.thread->error_number; });
  library.add("getpid", getpid);
  library.add("getpagesize", [] { return int{kPageSize}; });
  library.add("mmap", map_memory);
  library.add("munmap", [](Process& p, Address address) {
    if (p.heap.owns(address)) p.heap.release(address);
    return 0;
  });
  library.add("setlocale", [](Process& p, int, Address name) {
    std::string_view wanted = name ? p.memory.string(name) : "";
    return p.constant(wanted.empty() || wanted == "C" || wanted == "POSIX" ? "C" : nullptr);
  });
}

}  // namespace qx
