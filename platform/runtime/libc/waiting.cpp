// poll, ppoll, select and pselect. The host's wait would hold every thread of the program, as one host call runs at a
// time, so while other threads run a wait looks at the descriptors without waiting and sleeps a moment between looks,
// which lets the others go on, until something is ready or the time is up.

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/select.h>
#include <time.h>

#include "threads_support.h"

extern "C" {
int __qx_poll(pollfd* descriptors, nfds_t count, int timeout);
int __qx_ppoll(pollfd* descriptors, nfds_t count, const timespec* timeout, const sigset_t* mask);
int __qx_select(int count, fd_set* reading, fd_set* writing, fd_set* failing, timeval* timeout);
int __qx_pselect(int count, fd_set* reading, fd_set* writing, fd_set* failing, const timespec* timeout,
                 const sigset_t* mask);
}

namespace {

constexpr long kNanosecondsPerSecond = 1000000000;
constexpr timespec kBetweenLooks = {0, 1000000};  // a millisecond
constexpr timespec kNoWait = {0, 0};

long long now_in_nanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * kNanosecondsPerSecond + now.tv_nsec;
}

// When a wait that begins now ends, or -1 for never.
long long deadline_after(const timespec* timeout) {
  if (!timeout) return -1;
  return now_in_nanoseconds() + timeout->tv_sec * kNanosecondsPerSecond + timeout->tv_nsec;
}

bool alone() { return __qx_live_threads() <= 1; }

// Looks until `look` finds something, fails, or the deadline passes; gives what the last look gave.
template <class Look>
int look_among_threads(long long deadline, Look look) {
  for (;;) {
    const int found = look();
    if (found != 0 || (deadline >= 0 && now_in_nanoseconds() >= deadline)) return found;
    nanosleep(&kBetweenLooks, nullptr);
  }
}

// The sets as they were given, since each look leaves only what was ready.
struct Sets {
  fd_set* given[3];
  fd_set kept[3];

  Sets(fd_set* reading, fd_set* writing, fd_set* failing) : given{reading, writing, failing}, kept{} {
    for (int i = 0; i < 3; ++i)
      if (given[i]) kept[i] = *given[i];
  }
  void restore() {
    for (int i = 0; i < 3; ++i)
      if (given[i]) *given[i] = kept[i];
  }
};

}  // namespace

extern "C" {

int poll(pollfd* descriptors, nfds_t count, int timeout) {
  if (alone() || timeout == 0) return __qx_poll(descriptors, count, timeout);
  const timespec limit = {timeout / 1000, (timeout % 1000) * 1000000L};
  return look_among_threads(deadline_after(timeout < 0 ? nullptr : &limit),
                            [&] { return __qx_poll(descriptors, count, 0); });
}

int ppoll(pollfd* descriptors, nfds_t count, const timespec* timeout, const sigset_t* mask) {
  if (alone() || (timeout && !timeout->tv_sec && !timeout->tv_nsec))
    return __qx_ppoll(descriptors, count, timeout, mask);
  return look_among_threads(deadline_after(timeout), [&] { return __qx_ppoll(descriptors, count, &kNoWait, mask); });
}

int select(int count, fd_set* reading, fd_set* writing, fd_set* failing, timeval* timeout) {
  if (alone() || (timeout && !timeout->tv_sec && !timeout->tv_usec))
    return __qx_select(count, reading, writing, failing, timeout);
  const timespec limit = timeout ? timespec{timeout->tv_sec, timeout->tv_usec * 1000} : kNoWait;
  const long long deadline = deadline_after(timeout ? &limit : nullptr);
  Sets sets(reading, writing, failing);
  const int found = look_among_threads(deadline, [&] {
    sets.restore();
    timeval none = {0, 0};
    return __qx_select(count, reading, writing, failing, &none);
  });
  // As the host's does, the time-out is left as what was not waited.
  if (timeout) {
    const long long left = found > 0 && deadline > now_in_nanoseconds() ? deadline - now_in_nanoseconds() : 0;
    *timeout = timeval{static_cast<long>(left / kNanosecondsPerSecond), static_cast<long>(left % kNanosecondsPerSecond / 1000)};
  }
  return found;
}

int pselect(int count, fd_set* reading, fd_set* writing, fd_set* failing, const timespec* timeout,
            const sigset_t* mask) {
  if (alone() || (timeout && !timeout->tv_sec && !timeout->tv_nsec))
    return __qx_pselect(count, reading, writing, failing, timeout, mask);
  Sets sets(reading, writing, failing);
  return look_among_threads(deadline_after(timeout), [&] {
    sets.restore();
    return __qx_pselect(count, reading, writing, failing, &kNoWait, mask);
  });
}

}  // extern "C"
