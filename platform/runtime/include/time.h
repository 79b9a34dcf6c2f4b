/* Clocks and the calendar. */
#pragma once

#include <bits/common.h>
#include <sys/types.h>

__BEGIN_DECLS

struct tm {
  int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
};

struct timespec {
  time_t tv_sec;
  long tv_nsec;
};

#define CLOCKS_PER_SEC ((clock_t)1000000)
#define CLOCK_REALTIME 0
#define CLOCK_MONOTONIC 1
#define CLOCK_PROCESS_CPUTIME_ID 2

clock_t clock(void);
int clock_gettime(clockid_t, struct timespec*);
time_t time(time_t*), mktime(struct tm*);
double difftime(time_t, time_t);
struct tm *gmtime(const time_t*), *localtime(const time_t*);
char *asctime(const struct tm*), *ctime(const time_t*);
size_t strftime(char*, size_t, const char*, const struct tm*);

__END_DECLS
