// The handlers of pthread_atfork around a fork from a threaded process, a fork from a thread that is not the first,
// and _Fork and vfork, which run none. Each side keeps what ran in a log that it prints when the other has printed,
// so that the output has one order.
// FLAGS: -pthread
#define _GNU_SOURCE
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

static char journal[128];

static void note(const char* what) { strcat(journal, what); }

static void prepare_a(void) { note("prepare-a "); }
static void parent_a(void) { note("parent-a "); }
static void child_a(void) { note("child-a "); }
static void prepare_b(void) { note("prepare-b "); }
static void child_b(void) { note("child-b "); }
static void parent_c(void) { note("parent-c "); }

// A library's lock, taken before the copy and given back on both sides, so that the child can take it again although
// the thread that held it is not copied.
static pthread_mutex_t library_lock = PTHREAD_MUTEX_INITIALIZER;
static void take_library_lock(void) { pthread_mutex_lock(&library_lock); }
static void give_back_library_lock(void) { pthread_mutex_unlock(&library_lock); }

static pthread_mutex_t gate = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t opened = PTHREAD_COND_INITIALIZER;
static int is_open;

// Uses the library now and then, and waits until main lets it end.
static void* worker(void* argument) {
  (void)argument;
  for (int round = 0; round < 50; ++round) {
    pthread_mutex_lock(&library_lock);
    sched_yield();
    pthread_mutex_unlock(&library_lock);
  }
  pthread_mutex_lock(&gate);
  while (!is_open) pthread_cond_wait(&opened, &gate);
  pthread_mutex_unlock(&gate);
  return NULL;
}

// Prints this side's log; the child's first, then the parent's once the child has ended. Without the handlers, the
// library's lock may have been copied held.
static int finish_fork(const char* name, pid_t child, int with_handlers) {
  if (child == 0) {
    if (with_handlers) pthread_mutex_lock(&library_lock);
    printf("%s, child: %s| %s\n", name, journal, with_handlers ? "the library's lock is free" : "no handler ran");
    if (with_handlers) pthread_mutex_unlock(&library_lock);
    fflush(stdout);
    _exit(3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  printf("%s, parent: %s| the child left with %d\n", name, journal, WEXITSTATUS(status));
  fflush(stdout);
  journal[0] = 0;
  return 0;
}

static void* fork_from_thread(void* argument) {
  (void)argument;
  finish_fork("fork from a second thread", fork(), 1);
  return NULL;
}

int main(void) {
  pthread_atfork(prepare_a, parent_a, child_a);
  pthread_atfork(prepare_b, NULL, child_b);
  pthread_atfork(take_library_lock, give_back_library_lock, give_back_library_lock);
  pthread_atfork(NULL, parent_c, NULL);

  pthread_t workers[3];
  for (int i = 0; i < 3; ++i) pthread_create(&workers[i], NULL, worker, NULL);
  fflush(stdout);
  finish_fork("fork", fork(), 1);
  pthread_t forker;
  pthread_create(&forker, NULL, fork_from_thread, NULL);
  pthread_join(forker, NULL);
  finish_fork("_Fork", _Fork(), 0);
  pid_t child = vfork();
  if (child == 0) _exit(journal[0] ? 1 : 4);
  int status = 0;
  waitpid(child, &status, 0);
  printf("vfork: %s| the child left with %d\n", journal, WEXITSTATUS(status));

  pthread_mutex_lock(&gate);
  is_open = 1;
  pthread_cond_broadcast(&opened);
  pthread_mutex_unlock(&gate);
  for (int i = 0; i < 3; ++i) pthread_join(workers[i], NULL);
  return 0;
}
