// setitimer's clocks: ITIMER_REAL sends SIGALRM again at each interval, ITIMER_PROF sends SIGPROF while the program
// runs, each handler running between two instructions of a loop that waits for it; the old setting comes back, a
// cleared clock sends nothing more, and an unknown clock is refused.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>

static volatile sig_atomic_t alarms, profiles;

static void on_signal(int number) {
  if (number == SIGALRM) alarms++;
  if (number == SIGPROF) profiles++;
}

static struct itimerval every(long microseconds) {
  struct itimerval timer;
  timer.it_interval.tv_sec = 0;
  timer.it_interval.tv_usec = microseconds;
  timer.it_value = timer.it_interval;
  return timer;
}

// Busy until the handler has run `count` times, with work that the handler must leave as it was.
static long spin_until(volatile sig_atomic_t* counter, int count) {
  long sum = 0;
  for (long i = 0; *counter < count; ++i) sum += i % 7;
  return sum >= 0;
}

int main(void) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, NULL);
  sigaction(SIGPROF, &action, NULL);

  struct itimerval timer = every(20000), old;
  printf("setitimer ITIMER_REAL: %d\n", setitimer(ITIMER_REAL, &timer, NULL));
  printf("spun: %ld, alarms %d\n", spin_until(&alarms, 3), alarms >= 3);
  struct itimerval cleared = every(0);
  printf("cleared: %d, old interval %ld\n", setitimer(ITIMER_REAL, &cleared, &old), (long)old.it_interval.tv_usec);
  getitimer(ITIMER_REAL, &old);
  printf("getitimer: %ld %ld\n", (long)old.it_value.tv_usec, (long)old.it_interval.tv_usec);
  const int after = alarms;
  for (volatile long i = 0; i < 200000; ++i) {
  }
  printf("no alarm since: %d\n", alarms == after);

  timer = every(1000);
  printf("setitimer ITIMER_PROF: %d\n", setitimer(ITIMER_PROF, &timer, NULL));
  printf("spun: %ld, profiled %d\n", spin_until(&profiles, 2), profiles >= 2);
  setitimer(ITIMER_PROF, &cleared, NULL);

  errno = 0;
  printf("unknown clock: %d, EINVAL %d\n", setitimer(7, &timer, NULL), errno == EINVAL);
  return 0;
}
