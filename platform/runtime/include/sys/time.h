/* The time of day, and the times of a file. */
#pragma once

#include <bits/common.h>
#include <bits/timeval.h>
#include <sys/select.h>
#include <time.h>

__BEGIN_DECLS

int gettimeofday(struct timeval*, void*);

/* Clocks that send a signal when they run out, and again at each interval after, when it is not zero: of the host's
   time (SIGALRM, as alarm's), of the simulator's time in the program (SIGVTALRM) and of all its time (SIGPROF). */
struct itimerval {
  struct timeval it_interval;
  struct timeval it_value;
};
#define ITIMER_REAL 0
#define ITIMER_VIRTUAL 1
#define ITIMER_PROF 2
int getitimer(int which, struct itimerval* timer);
int setitimer(int which, const struct itimerval* timer, struct itimerval* old);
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
