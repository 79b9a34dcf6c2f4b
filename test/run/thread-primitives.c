// The locks and waits of <pthread.h>, <semaphore.h> and <threads.h> between threads: a parallel sum over atomics,
// mutexes of each kind, a reader-writer workload, barriers, semaphores, once, keys with destructors, timed waits that
// time out on both clocks, sleeps that let others run, and a fork from a threaded process.
// FLAGS: -pthread
#define _GNU_SOURCE
#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <threads.h>
#include <time.h>
#include <unistd.h>

// Takes the C threading calls through a series of small workloads and prints counts that show
// whether any update was lost. main starts kThreads threads on one routine, joins them and then
// reads the static totals, so those final reads need no lock; within a workload the totals are
// kept by atomics, a lock or the order that a barrier gives. The later steps run mostly on main
// itself, checking return codes of mutexes and timed waits. Small integers travel to and from
// threads inside the void pointer.
enum { kThreads = 4, kRounds = 3000 };

static long atomic_sum, locked_sum;
static pthread_mutex_t sum_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_spinlock_t spin;
static long spun_sum;

// Thread i gets first = i * 100000, so atomic_sum ends at 3000 * 600000 + 4 * 4498500 = 1817994000
// and the other two sums at 4 * 3000 = 12000.
static void* add_up(void* argument) {
  long first = (long)argument;
  for (long i = 0; i < kRounds; ++i) {
    __atomic_fetch_add(&atomic_sum, first + i, __ATOMIC_SEQ_CST);
    pthread_mutex_lock(&sum_lock);
    long seen = locked_sum;
    sched_yield();  // another thread runs between the read and the write, but cannot take the lock
    locked_sum = seen + 1;
    pthread_mutex_unlock(&sum_lock);
    pthread_spin_lock(&spin);
    ++spun_sum;
    pthread_spin_unlock(&spin);
  }
  return NULL;
}

static pthread_rwlock_t table_lock = PTHREAD_RWLOCK_INITIALIZER;
static int table[16];
static long consistent_reads;

static void* read_and_write(void* argument) {
  long id = (long)argument;
  for (int i = 0; i < 500; ++i) {
    // With ids 0 to 3 each thread writes in 100 of its 500 rounds, which leaves every cell at 400
    // and makes 1600 reads.
    if (i % 5 == (int)id % 5) {
      pthread_rwlock_wrlock(&table_lock);
      for (int k = 0; k < 16; ++k) table[k] += 1;
      pthread_rwlock_unlock(&table_lock);
    } else {
      pthread_rwlock_rdlock(&table_lock);
      int same = 1;
      for (int k = 1; k < 16; ++k) same &= table[k] == table[0];
      pthread_rwlock_unlock(&table_lock);
      __atomic_fetch_add(&consistent_reads, same, __ATOMIC_RELAXED);
    }
  }
  return NULL;
}

static pthread_barrier_t barrier;
static int phase_counts[3];
static int serial_threads;

static void* in_phases(void* argument) {
  (void)argument;
  for (int phase = 0; phase < 3; ++phase) {
    __atomic_fetch_add(&phase_counts[phase], 1, __ATOMIC_RELAXED);
    // One thread per phase gets this value, so the plain increment has no rival and ends at 3. All
    // four have counted themselves before the barrier opens, so the count printed is 4.
    if (pthread_barrier_wait(&barrier) == PTHREAD_BARRIER_SERIAL_THREAD) {
      ++serial_threads;
      printf("phase %d: %d arrived\n", phase, phase_counts[phase]);
    }
    // Holds everyone until the serial thread has printed; without it the next phase could begin,
    // and another serial thread could touch serial_threads at the same time.
    pthread_barrier_wait(&barrier);
  }
  return NULL;
}

static sem_t items;
static int produced;

static void* post_items(void* argument) {
  (void)argument;
  for (int i = 0; i < 50; ++i) {
    // A plain int will do: this thread alone writes it, and main reads it after the join.
    ++produced;
    sem_post(&items);
    if (i % 7 == 0) usleep(100);
  }
  return NULL;
}

static pthread_once_t once = PTHREAD_ONCE_INIT;
static int once_runs;
static void run_once(void) { ++once_runs; }

static pthread_key_t key;
static int destroyed;
// The threads' destructors run at once on a machine with cores: the sum must not lose one.
static void destroy(void* value) { __atomic_fetch_add(&destroyed, *(int*)value, __ATOMIC_SEQ_CST); }

static void* with_key(void* argument) {
  pthread_once(&once, run_once);
  // The value is non-null, so destroy gets it when the thread ends. The four values 1, 2, 4 and 8
  // make destroyed 15, and a missing one would show in the sum.
  pthread_setspecific(key, argument);
  return pthread_getspecific(key);
}

static int c11_child(void* argument) { return *(int*)argument * 2; }

static void* fork_child(void* argument) {
  (void)argument;
  pid_t child = fork();
  if (child == 0) {
    // The child has the forking thread alone: exit ends it at once, without waiting for the others.
    printf("child of a thread\n");
    // _exit does not flush stdio, so the line would be lost without this.
    fflush(stdout);
    _exit(7);
  }
  int status;
  waitpid(child, &status, 0);
  return (void*)(long)WEXITSTATUS(status);
}

static void in_future(struct timespec* at, clockid_t clock, long milliseconds) {
  clock_gettime(clock, at);
  at->tv_nsec += milliseconds * 1000000;
  // Carries into the seconds before the remainder is cut, since a timed wait rejects tv_nsec of
  // 1000000000 or more: 998000000 plus 5 ms is 1003000000, which becomes one more second and
  // 3000000.
  at->tv_sec += at->tv_nsec / 1000000000;
  at->tv_nsec %= 1000000000;
}

int main(void) {
  pthread_t threads[kThreads];
  printf("cores: %s\n", sysconf(_SC_NPROCESSORS_ONLN) > 0 ? "some" : "none");

  pthread_spin_init(&spin, PTHREAD_PROCESS_PRIVATE);
  for (long i = 0; i < kThreads; ++i) pthread_create(&threads[i], NULL, add_up, (void*)(i * 100000));
  for (int i = 0; i < kThreads; ++i) pthread_join(threads[i], NULL);
  printf("sums: atomic %ld, locked %ld, spun %ld\n", atomic_sum, locked_sum, spun_sum);

  for (long i = 0; i < kThreads; ++i) pthread_create(&threads[i], NULL, read_and_write, (void*)i);
  for (int i = 0; i < kThreads; ++i) pthread_join(threads[i], NULL);
  printf("table %d %d, consistent reads %ld\n", table[0], table[15], consistent_reads);

  pthread_barrier_init(&barrier, NULL, kThreads);
  for (long i = 0; i < kThreads; ++i) pthread_create(&threads[i], NULL, in_phases, NULL);
  for (int i = 0; i < kThreads; ++i) pthread_join(threads[i], NULL);
  printf("serial threads %d\n", serial_threads);

  sem_init(&items, 0, 0);
  pthread_t poster;
  pthread_create(&poster, NULL, post_items, NULL);
  // Counts successful waits alone, so one that a signal interrupts is simply tried again.
  int taken = 0;
  while (taken < 50) taken += sem_wait(&items) == 0;
  pthread_join(poster, NULL);
  int value = -1;
  sem_getvalue(&items, &value);
  printf("semaphore: taken %d of %d, left %d, trywait %d %s\n", taken, produced, value, sem_trywait(&items),
         errno == EAGAIN ? "EAGAIN" : "?");

  pthread_key_create(&key, destroy);
  int values[kThreads] = {1, 2, 4, 8};
  int returned = 0;
  for (int i = 0; i < kThreads; ++i) pthread_create(&threads[i], NULL, with_key, &values[i]);
  for (int i = 0; i < kThreads; ++i) {
    void* result;
    pthread_join(threads[i], &result);
    returned += *(int*)result;
  }
  printf("keys: returned %d, destroyed %d, once %d, main's %p\n", returned, destroyed, once_runs,
         pthread_getspecific(key));
  // A key made again after its deletion, in the same slot or not, starts with no value.
  static int kept = 7;
  pthread_setspecific(key, &kept);
  // Deleting a key calls no destructor, so kept is not added to destroyed.
  pthread_key_delete(key);
  pthread_key_t again;
  pthread_key_create(&again, NULL);
  printf("a key made again: %p\n", pthread_getspecific(again));
  pthread_key_delete(again);

  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutex_t recursive, checking;
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&recursive, &attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
  pthread_mutex_init(&checking, &attributes);
  // The owner may take this kind again, by trylock too, but must unlock it as often: three unlocks
  // give 0 and the fourth EPERM.
  int r1 = pthread_mutex_lock(&recursive), r2 = pthread_mutex_lock(&recursive), r3 = pthread_mutex_trylock(&recursive);
  int u1 = pthread_mutex_unlock(&recursive), u2 = pthread_mutex_unlock(&recursive);
  int u3 = pthread_mutex_unlock(&recursive), u4 = pthread_mutex_unlock(&recursive);
  printf("recursive: %d %d %d, unlocks %d %d %d %s\n", r1, r2, r3, u1, u2, u3, u4 == EPERM ? "EPERM" : "?");
  // The second lock returns EDEADLK where a normal mutex would block its own owner for good.
  int c1 = pthread_mutex_lock(&checking), c2 = pthread_mutex_lock(&checking);
  int c3 = pthread_mutex_unlock(&checking), c4 = pthread_mutex_unlock(&checking);
  printf("error-checking: %d, again %s, unlock %d, again %s\n", c1, c2 == EDEADLK ? "EDEADLK" : "?", c3,
         c4 == EPERM ? "EPERM" : "?");

  pthread_mutex_t timed = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t condition = PTHREAD_COND_INITIALIZER, monotonic;
  pthread_condattr_t condition_attributes;
  pthread_condattr_init(&condition_attributes);
  // A deadline is an absolute time on the condition's clock, the realtime one by default, so the
  // clock given to in_future must match it. pthread_cond_clockwait names the clock per call
  // instead.
  pthread_condattr_setclock(&condition_attributes, CLOCK_MONOTONIC);
  pthread_cond_init(&monotonic, &condition_attributes);
  struct timespec at;
  pthread_mutex_lock(&timed);
  in_future(&at, CLOCK_REALTIME, 5);
  int realtime_wait = pthread_cond_timedwait(&condition, &timed, &at);
  in_future(&at, CLOCK_MONOTONIC, 5);
  int monotonic_wait = pthread_cond_timedwait(&monotonic, &timed, &at);
  in_future(&at, CLOCK_MONOTONIC, 5);
  int clock_wait = pthread_cond_clockwait(&condition, &timed, CLOCK_MONOTONIC, &at);
  pthread_mutex_unlock(&timed);
  printf("timed waits: %s %s %s\n", realtime_wait == ETIMEDOUT ? "ETIMEDOUT" : "?",
         monotonic_wait == ETIMEDOUT ? "ETIMEDOUT" : "?", clock_wait == ETIMEDOUT ? "ETIMEDOUT" : "?");

  thrd_t c11;
  int doubled = 0, c11_value = 21;
  thrd_create(&c11, c11_child, &c11_value);
  thrd_join(c11, &doubled);
  printf("thrd_join: %d\n", doubled);

  pthread_t forker;
  void* child_status;
  // Text still buffered at the fork would be copied into the child and written a second time by
  // its own fflush.
  fflush(stdout);
  pthread_create(&forker, NULL, fork_child, NULL);
  pthread_join(forker, &child_status);
  printf("child ended with %ld\n", (long)child_status);
  return 0;
}
