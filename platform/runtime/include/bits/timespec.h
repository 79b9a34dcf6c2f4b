/* A time in seconds and nanoseconds, which several headers define. */
#pragma once

#include <sys/types.h>

struct timespec {
  time_t tv_sec;
  long tv_nsec;
};
