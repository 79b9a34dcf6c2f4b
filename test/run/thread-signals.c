// Signals for one thread: pthread_kill of a thread that waits in sem_wait, nanosleep or sigsuspend, which end with EINTR
// after its handler ran on it, of one that spins, and of one that blocks the signal until it unblocks it; and a signal for the
// process, which goes to the thread that does not block it. A new thread starts with its creator's mask.
// FLAGS: -pthread
#define _GNU_SOURCE
#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

static pthread_t handled_by;
static volatile sig_atomic_t handled;
static _Thread_local int handled_here;
static volatile int stop_spinning;

static void on_signal(int number) {
  (void)number;
  handled_by = pthread_self();
  ++handled_here;
  ++handled;
  stop_spinning = 1;
}

static sem_t ready, go;

// Long enough for the other thread to be in its wait when the signal comes.
static void pause_a_while(void) { usleep(200 * 1000); }

static const char* yes(int condition) { return condition ? "yes" : "no"; }

static void* waits_on_semaphore(void* argument) {
  (void)argument;
  sem_post(&ready);
  int result = sem_wait(&go);
  printf("sem_wait: %d, EINTR %s, handled here %d\n", result, yes(errno == EINTR), handled_here);
  return NULL;
}

static void* sleeps(void* argument) {
  (void)argument;
  sem_post(&ready);
  struct timespec wanted = {5, 0}, rest = {0, 0};
  int result = nanosleep(&wanted, &rest);
  printf("nanosleep: %d, EINTR %s, time left %s, handled here %d\n", result, yes(errno == EINTR),
         yes(rest.tv_sec < 5 && (rest.tv_sec > 0 || rest.tv_nsec > 0)), handled_here);
  return NULL;
}

// Blocks the signal before it says that it is ready, so that it comes during the suspension however late this runs.
static void* suspends(void* argument) {
  (void)argument;
  sigset_t first, others;
  sigemptyset(&first);
  sigaddset(&first, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &first, &others);
  sem_post(&ready);
  int result = sigsuspend(&others);
  printf("sigsuspend: %d, EINTR %s, handled here %d\n", result, yes(errno == EINTR), handled_here);
  return NULL;
}

static void* spins(void* argument) {
  (void)argument;
  sem_post(&ready);
  while (!stop_spinning) {
  }
  printf("spinning: handled here %d\n", handled_here);
  return NULL;
}

static void* blocks_the_signal(void* argument) {
  (void)argument;
  sigset_t second;
  sigemptyset(&second);
  sigaddset(&second, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &second, NULL);
  sem_post(&ready);
  int result = sem_wait(&go);
  sigset_t pending;
  sigpending(&pending);
  printf("blocked: sem_wait %d, pending %s, handled here %d\n", result, yes(sigismember(&pending, SIGUSR2)),
         handled_here);
  pthread_sigmask(SIG_UNBLOCK, &second, NULL);
  printf("unblocked: handled here %d\n", handled_here);
  return NULL;
}

static void* takes_the_process_signal(void* argument) {
  (void)argument;
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, NULL, &mask);
  printf("the new thread blocks SIGUSR1 as its creator does: %s\n", yes(sigismember(&mask, SIGUSR1)));
  sigset_t first;
  sigemptyset(&first);
  sigaddset(&first, SIGUSR1);
  pthread_sigmask(SIG_UNBLOCK, &first, NULL);
  sem_post(&ready);
  int result = sem_wait(&go);
  printf("for the process: sem_wait %d, EINTR %s, handled here %d\n", result, yes(errno == EINTR), handled_here);
  return NULL;
}

// Starts the thread, waits until it waits, sends the signal and joins it.
static void signal_thread(void* (*routine)(void*), int number) {
  pthread_t thread;
  handled = 0;
  stop_spinning = 0;
  pthread_create(&thread, NULL, routine, NULL);
  sem_wait(&ready);
  pause_a_while();
  pthread_kill(thread, number);
  if (routine == blocks_the_signal) {
    pause_a_while();
    printf("held back while blocked: %s\n", yes(!handled));
    sem_post(&go);
  }
  pthread_join(thread, NULL);
  printf("  on the thread signalled: %s, handled %d, here %d\n", yes(pthread_equal(handled_by, thread)), (int)handled,
         handled_here);
}

int main(void) {
  struct sigaction action = {0};
  action.sa_handler = on_signal;
  sigaction(SIGUSR1, &action, NULL);
  sigaction(SIGUSR2, &action, NULL);
  sem_init(&ready, 0, 0);
  sem_init(&go, 0, 0);

  signal_thread(waits_on_semaphore, SIGUSR1);
  signal_thread(sleeps, SIGUSR1);
  signal_thread(suspends, SIGUSR1);
  signal_thread(spins, SIGUSR2);
  signal_thread(blocks_the_signal, SIGUSR2);

  sigset_t first;
  sigemptyset(&first);
  sigaddset(&first, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &first, NULL);
  pthread_t thread;
  handled = 0;
  pthread_create(&thread, NULL, takes_the_process_signal, NULL);
  sem_wait(&ready);
  pause_a_while();
  kill(getpid(), SIGUSR1);
  pthread_join(thread, NULL);
  printf("  on the thread that does not block it: %s, handled %d, here %d\n", yes(pthread_equal(handled_by, thread)),
         (int)handled, handled_here);
  return 0;
}
