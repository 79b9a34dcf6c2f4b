// Clocks, sleeping, the calendar, who the program runs as, its resources and its scheduling, as the host answers.
// What changes from run to run is compared, not printed; a calendar time written to a file is read back.
#define _GNU_SOURCE  // for the host's sets of processors
#include <errno.h>
#include <pwd.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

// Checks clocks, time zones, calendar conversion, user identity, resource limits and scheduling,
// printing fixed results directly and varying ones as the outcome of a comparison. main runs one
// routine per subject, and some leave process-wide state behind: zones and calendar change TZ, and
// resources changes two soft limits. show prints a result, adds the errno text when it is
// negative, and clears errno for the next step.
static void show(const char* what, long result) {
  printf("%s: %ld", what, result);
  if (result < 0) printf(" (%s)", strerror(errno));
  putchar('\n');
  errno = 0;
}

// The nanosecond part may be negative and is made up by the seconds: from 1 s 999000000 ns to 2 s
// 4000000 ns is 1000000000 - 995000000 = 5000000.
static long nanoseconds_between(struct timespec a, struct timespec b) {
  return (b.tv_sec - a.tv_sec) * 1000000000L + (b.tv_nsec - a.tv_nsec);
}

static void clocks(void) {
  struct timespec start, end, resolution, now;
  show("clock_gettime", clock_gettime(CLOCK_MONOTONIC, &start));
  struct timespec nap = {0, 3000000};
  show("nanosleep", nanosleep(&nap, NULL));
  show("usleep", usleep(2000));
  show("sleep", sleep(0));
  clock_gettime(CLOCK_MONOTONIC, &end);
  // The naps of 3 ms and 2 ms are lower bounds, as a sleep may run over. The monotonic clock keeps
  // changes of the wall clock out of the difference.
  show("slept at least 5 ms", nanoseconds_between(start, end) >= 5000000);
  // One past the largest valid nanosecond count, 999999999, so nanosleep refuses it.
  struct timespec bad = {0, 1000000000};
  show("nanosleep of a wrong time", nanosleep(&bad, NULL));
  show("clock_getres", clock_getres(CLOCK_MONOTONIC, &resolution));
  show("resolution under a second", resolution.tv_sec == 0 && resolution.tv_nsec > 0);
  show("timespec_get", timespec_get(&now, TIME_UTC));
  show("timespec_get of another base", timespec_get(&now, 2));
  struct timeval day;
  show("gettimeofday", gettimeofday(&day, NULL));
  show("it agrees with time", day.tv_sec - time(NULL) <= 1 && day.tv_usec < 1000000);
  show("bad clock", clock_gettime(12345, &now));
}

static void calendar(void) {
  // The epoch, a leap day (2000-02-29), 2023-11-14 22:13:20 and the day before the epoch, all in
  // UTC.
  const time_t moments[] = {0, 951782400, 1700000000, -86400};
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // a zone with summer time, whatever the host's
  tzset();
  FILE* file = fopen("calendar", "w+");
  for (int i = 0; i < 4; i++) {
    struct tm broken, *result = gmtime_r(&moments[i], &broken);
    fprintf(file, "%d %04d-%02d-%02d %02d:%02d:%02d day %d of the year, weekday %d\n", result == &broken,
            broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday, broken.tm_hour, broken.tm_min, broken.tm_sec,
            broken.tm_yday, broken.tm_wday);
    struct tm local;
    localtime_r(&moments[i], &local);
    // Converting the local fields back has to give the same moment, which tests localtime_r and
    // mktime against each other.
    fprintf(file, "  local: %d:%02d, back to the moment: %d\n", local.tm_hour, local.tm_min,
            mktime(&local) == moments[i]);
    char zone[64];
    strftime(zone, sizeof zone, "%z %Z", &broken);
    fprintf(file, "  UTC is %ld seconds east, %s, and \"%s\"\n", broken.tm_gmtoff, broken.tm_zone, zone);
    strftime(zone, sizeof zone, "%z %Z", &local);
    fprintf(file, "  local: %ld, %s, \"%s\"\n", local.tm_gmtoff, local.tm_zone, zone);
  }
  // Years count from 1900 and months from 0, so this is midnight on 1 July 2024. The -1 leaves it
  // to mktime to find that summer time applies, two hours east of UTC.
  struct tm moment = {.tm_year = 124, .tm_mon = 6, .tm_mday = 1, .tm_isdst = -1};
  moment.tm_gmtoff = 12345;  // mktime sets it, and the zone, whatever they held
  moment.tm_zone = "none";
  time_t made = mktime(&moment);
  struct tm back;
  localtime_r(&made, &back);
  fprintf(file, "mktime: %ld %s, as localtime says: %d %d\n", moment.tm_gmtoff, moment.tm_zone,
          moment.tm_gmtoff == back.tm_gmtoff, strcmp(moment.tm_zone, back.tm_zone) == 0);
  // strptime sets what its format names, and the weekday and the day of the year from a date; the zone stays.
  struct tm read = {.tm_hour = 5, .tm_isdst = -1, .tm_zone = "kept"};
  const char* text = "2024-02-29 rest";
  // Parsing stops where the format ends, so end is 10 characters in, before " rest". The hour of 5
  // is not named by the format and stays, while weekday 4 and day 59 follow from the date.
  const char* end = strptime(text, "%Y-%m-%d", &read);
  fprintf(file, "strptime: %d characters, %d-%d-%d %d:%d, weekday %d, day %d, %d %s\n", (int)(end - text), read.tm_year,
          read.tm_mon, read.tm_mday, read.tm_hour, read.tm_min, read.tm_wday, read.tm_yday, read.tm_isdst,
          read.tm_zone);
  end = strptime("Tue, 14 Nov 2023 22:13:20", "%a, %d %b %Y %T", &read);
  fprintf(file, "  names: at the end %d, weekday %d, %d-%d-%d %d:%d:%d\n", *end == 0, read.tm_wday, read.tm_year,
          read.tm_mon, read.tm_mday, read.tm_hour, read.tm_min, read.tm_sec);
  fprintf(file, "  a thirteenth month: %d\n", strptime("2024-13-01", "%Y-%m-%d", &read) == NULL);
  // The stream must be repositioned between writing and reading, and the copy starts from the
  // first line.
  rewind(file);
  for (char line[128]; fgets(line, sizeof line, file);) fputs(line, stdout);
  fclose(file);
  remove("calendar");
}

static void show_zone(const char* when) {
  // timezone counts seconds west of UTC in standard time, so CET gives -3600. daylight says
  // whether the zone has summer time at all, not whether it applies now.
  printf("zone %s: %s/%s, %ld seconds west, summer time %d\n", when, tzname[0], tzname[1], timezone, daylight);
}

// tzname, timezone and daylight change where the host's library reads the zone: in tzset and in the calls that read
// it anew, localtime among them, which follows TZ without tzset.
static void zones(void) {
  show_zone("at the start");
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  // setenv changes just the environment, so this line repeats the values shown at the start.
  show_zone("before tzset");
  tzset();
  show_zone("after tzset");
  setenv("TZ", "EST5EDT", 1);
  const time_t moment = 1700000000;
  const struct tm* local = localtime(&moment);
  // The moment is 22:13 UTC, so the zone five hours west gives 17:13; tm_isdst picks the standard
  // or summer name.
  printf("localtime after TZ changed: %d:%02d, %s\n", local->tm_hour, local->tm_min, tzname[local->tm_isdst]);
  show_zone("after localtime");
  setenv("TZ", "JST-9", 1);
  // localtime returns storage that later calls may overwrite, so the fields are copied before the
  // next library call.
  struct tm broken = *local;
  mktime(&broken);
  show_zone("after mktime");
  setenv("TZ", "NZST-12NZDT,M9.5.0,M4.1.0/3", 1);
  char text[64];
  // Called for its effect on the zone variables; the text is not printed.
  strftime(text, sizeof text, "%H %Z", &broken);
  show_zone("after strftime");
  printf("ctime: %s", ctime(&moment));
  show_zone("after ctime");
}

static void identity(void) {
  show("uid is the effective uid", getuid() == geteuid());
  show("gid is the effective gid", getgid() == getegid());
  show("a process id", getpid() > 0);
  show("a parent", getppid() > 0 && getppid() != getpid());
  struct passwd* user = getpwuid(getuid());
  show("getpwuid", user != NULL);
  if (user) {
    show("its uid", user->pw_uid == getuid());
    show("a name and a home", user->pw_name[0] != 0 && user->pw_dir[0] == '/');
    // getpwnam may reuse the storage that user points to, so the result is compared with getuid()
    // and not with user->pw_uid.
    struct passwd* again = getpwnam(user->pw_name);
    show("getpwnam finds it", again && again->pw_uid == getuid());
  }
  show("getpwnam of nobody known", getpwnam("no-such-user-here") == NULL);
}

static void resources(void) {
  struct rusage usage;
  show("getrusage", getrusage(RUSAGE_SELF, &usage));
  show("some memory", usage.ru_maxrss > 0);
  show("user time within reason", usage.ru_utime.tv_usec < 1000000);
  show("getrusage of children", getrusage(RUSAGE_CHILDREN, &usage));
  show("getrusage of a wrong who", getrusage(7, &usage));

  struct rlimit files, stack, changed;
  show("getrlimit of files", getrlimit(RLIMIT_NOFILE, &files));
  show("current within maximum", files.rlim_cur <= files.rlim_max);
  // Just the soft limit drops, which needs no privilege and can be undone up to the unchanged hard
  // limit. It stays lowered for the rest of the run.
  struct rlimit lower = {files.rlim_cur - 1, files.rlim_max};
  show("lower it", setrlimit(RLIMIT_NOFILE, &lower));
  getrlimit(RLIMIT_NOFILE, &changed);
  show("lowered", changed.rlim_cur == lower.rlim_cur);
  // A soft limit above the hard one is invalid, so this call must fail and leave the limits as
  // they were.
  struct rlimit inverted = {files.rlim_max, files.rlim_max - 1};
  show("current above maximum", setrlimit(RLIMIT_NOFILE, &inverted));
  show("getrlimit of the stack", getrlimit(RLIMIT_STACK, &stack));
  // An unlimited hard limit gives a soft limit of 64 << 20 = 67108864 bytes; otherwise the soft
  // limit goes up to the hard one, as an unprivileged process may do.
  struct rlimit deeper = {stack.rlim_max == RLIM_INFINITY ? 64ul << 20 : stack.rlim_max, stack.rlim_max};
  show("setrlimit of the stack", setrlimit(RLIMIT_STACK, &deeper));
  getrlimit(RLIMIT_STACK, &changed);
  show("kept", changed.rlim_cur == deeper.rlim_cur && changed.rlim_max == deeper.rlim_max);
  show("a wrong resource", getrlimit(99, &changed));
  show("priority", getpriority(PRIO_PROCESS, 0));
}

static void scheduling(void) {
  cpu_set_t set;
  CPU_ZERO(&set);
  show("sched_getaffinity", sched_getaffinity(0, sizeof set, &set));
  show("processors in the set", CPU_COUNT(&set) > 0);
  // The search ends because a process may run on at least one processor. Taking the first allowed
  // one matters, since processor 0 may be outside the set.
  int first = 0;
  while (!CPU_ISSET(first, &set)) first++;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  show("sched_setaffinity to one", sched_setaffinity(0, sizeof one, &one));
  cpu_set_t now;
  sched_getaffinity(0, sizeof now, &now);
  show("one processor", CPU_COUNT(&now));
  // Restores the full set, so the later steps are not tied to one processor.
  show("and back", sched_setaffinity(0, sizeof set, &set));
  show("sched_yield", sched_yield());
  show("maximum priority of FIFO", sched_get_priority_max(SCHED_FIFO));
  show("minimum priority of FIFO", sched_get_priority_min(SCHED_FIFO));
  show("priorities of another policy", sched_get_priority_max(SCHED_OTHER));
  show("a wrong policy", sched_get_priority_max(42));
  show("policy", sched_getscheduler(0));
  struct sched_param parameter;
  show("sched_getparam", sched_getparam(0, &parameter));
  // Under the ordinary policy the static priority is 0; other values belong to the real-time
  // policies.
  show("its priority", parameter.sched_priority);
  show("processors online", sysconf(_SC_NPROCESSORS_ONLN) > 0);
  show("clock ticks", sysconf(_SC_CLK_TCK));
  show("page size divides memory", sysconf(_SC_PAGESIZE) > 0 && sysconf(_SC_PAGESIZE) == getpagesize());
  show("a wrong name", sysconf(-5));
}

int main(void) {
  clocks();
  // zones must run before calendar, whose tzset would already have changed the variables that it
  // shows at the start.
  zones();
  calendar();
  identity();
  resources();
  scheduling();
  return 0;
}
