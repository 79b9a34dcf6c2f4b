// alarm sends SIGALRM after that many seconds of the host's time: the handler runs between two instructions of a loop
// that waits for it, ends pause, sleep and sigsuspend early, and waits while the signal is blocked.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static volatile sig_atomic_t rang, seen_signal;
static volatile long in_handler;

static void on_alarm(int number) {
  rang++;
  seen_signal = number;
  // Work of its own, which must leave the interrupted loop's registers as they were.
  long sum = 0;
  for (long i = 0; i < 1000; ++i) sum += i * number;
  in_handler = sum;
}

int main(void) {
  signal(SIGALRM, on_alarm);
  printf("first alarm %u\n", alarm(5));
  printf("replaced, the old one nearly whole: %d\n", alarm(1) >= 4);
  long sum = 0, spins = 0;
  double product = 1;
  while (!rang) {
    sum += spins;
    product = product * 0.5 + 1;
    spins++;
  }
  printf("rang %d with %d, after spins %d; the loop's sums kept %d %d, the handler's %ld\n", (int)rang,
         (int)seen_signal, spins > 0, sum == spins * (spins - 1) / 2, product > 1.5 && product <= 2, in_handler);

  alarm(1);
  errno = 0;
  int paused = pause();
  printf("pause %d, %s, rang %d\n", paused, strerror(errno), (int)rang);

  alarm(1);
  unsigned left = sleep(10);
  printf("sleep cut short: %d, rang %d\n", left > 5, (int)rang);

  alarm(3);
  printf("cancelled with %u left\n", alarm(0));

  sigset_t block, pending;
  sigemptyset(&block);
  sigaddset(&block, SIGALRM);
  sigprocmask(SIG_BLOCK, &block, NULL);
  alarm(1);
  do sigpending(&pending);
  while (!sigismember(&pending, SIGALRM));
  printf("blocked: rang %d, pending\n", (int)rang);
  sigprocmask(SIG_UNBLOCK, &block, NULL);
  printf("unblocked: rang %d\n", (int)rang);

  sigset_t before;
  sigprocmask(SIG_BLOCK, &block, &before);
  alarm(1);
  errno = 0;
  int suspended = sigsuspend(&before);
  sigset_t now;
  sigprocmask(SIG_SETMASK, NULL, &now);
  printf("sigsuspend %d, %s, rang %d, blocked again %d\n", suspended, strerror(errno), (int)rang,
         sigismember(&now, SIGALRM));
  return 0;
}
