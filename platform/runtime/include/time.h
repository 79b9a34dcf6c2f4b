/* Clocks and the calendar. */
#pragma once

#include <bits/common.h>
#include <bits/timespec.h>
#include <sys/types.h>

__BEGIN_DECLS

struct tm {
  int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
  long tm_gmtoff;      /* seconds east of UTC */
  const char* tm_zone; /* the zone's abbreviation */
};

#define CLOCKS_PER_SEC ((clock_t)1000000)
#define CLOCK_REALTIME 0
#define CLOCK_MONOTONIC 1
#define CLOCK_PROCESS_CPUTIME_ID 2
#define CLOCK_THREAD_CPUTIME_ID 3
#define TIME_UTC 1

clock_t clock(void);
int clock_gettime(clockid_t, struct timespec*), clock_getres(clockid_t, struct timespec*);
int nanosleep(const struct timespec*, struct timespec*);
int timespec_get(struct timespec*, int);
time_t time(time_t*), mktime(struct tm*);
double difftime(time_t, time_t);
struct tm *gmtime(const time_t*), *localtime(const time_t*);
struct tm *gmtime_r(const time_t*, struct tm*), *localtime_r(const time_t*, struct tm*);
char *asctime(const struct tm*), *ctime(const time_t*);
size_t strftime(char*, size_t, const char*, const struct tm*);
char* strptime(const char*, const char*, struct tm*);
void tzset(void);
#ifdef __QX_DEFAULT_NAMES
time_t timegm(struct tm*);
#endif
/* What tzset reads, declared where the host's library declares it, so that strict C may use the names itself. */
#if !defined __STRICT_ANSI__ || defined _POSIX_C_SOURCE || defined _XOPEN_SOURCE || defined _GNU_SOURCE || \
    defined _DEFAULT_SOURCE
extern char* tzname[2];
#endif
#if !defined __STRICT_ANSI__ || defined _XOPEN_SOURCE || defined _GNU_SOURCE || defined _DEFAULT_SOURCE
extern long timezone;
extern int daylight;
#endif

__END_DECLS
