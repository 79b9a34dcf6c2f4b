/* Waiting until one of several descriptors can be read or written. */
#pragma once

#include <bits/common.h>
#include <bits/timespec.h>
#include <signal.h>

/* Waits on an array of descriptors, each entry carrying its request in and its answer out. */
__BEGIN_DECLS

#define POLLIN 0x001
#define POLLPRI 0x002
#define POLLOUT 0x004
#define POLLERR 0x008
#define POLLHUP 0x010
#define POLLNVAL 0x020
#define POLLRDNORM 0x040
#define POLLRDBAND 0x080
#define POLLWRNORM 0x100
#define POLLWRBAND 0x200
#define POLLMSG 0x400
#define POLLRDHUP 0x2000

typedef unsigned long nfds_t;

struct pollfd {
  int fd;
  /* POLLERR, POLLHUP and POLLNVAL can come back in revents without being asked for here. */
  short events;
  short revents;
};

/* The timeout is in milliseconds; a negative one waits without limit. */
int poll(struct pollfd* descriptors, nfds_t count, int timeout);
int ppoll(struct pollfd* descriptors, nfds_t count, const struct timespec* timeout, const sigset_t* mask);

__END_DECLS
