/* The time of day, and the times of a file. */
#pragma once

#include <bits/common.h>
#include <bits/timeval.h>
#include <time.h>

__BEGIN_DECLS

int gettimeofday(struct timeval*, void*);
int utimes(const char*, const struct timeval[2]);

#define timerisset(t) ((t)->tv_sec || (t)->tv_usec)
#define timerclear(t) ((t)->tv_sec = (t)->tv_usec = 0)
#define timercmp(a, b, compare) \
  ((a)->tv_sec == (b)->tv_sec ? (a)->tv_usec compare (b)->tv_usec : (a)->tv_sec compare (b)->tv_sec)
#define timeradd(a, b, sum)                          \
  do {                                               \
    (sum)->tv_sec = (a)->tv_sec + (b)->tv_sec;       \
    (sum)->tv_usec = (a)->tv_usec + (b)->tv_usec;    \
    if ((sum)->tv_usec >= 1000000) {                 \
      ++(sum)->tv_sec;                               \
      (sum)->tv_usec -= 1000000;                     \
    }                                                \
  } while (0)
#define timersub(a, b, difference)                            \
  do {                                                        \
    (difference)->tv_sec = (a)->tv_sec - (b)->tv_sec;         \
    (difference)->tv_usec = (a)->tv_usec - (b)->tv_usec;      \
    if ((difference)->tv_usec < 0) {                          \
      --(difference)->tv_sec;                                 \
      (difference)->tv_usec += 1000000;                       \
    }                                                         \
  } while (0)

__END_DECLS
