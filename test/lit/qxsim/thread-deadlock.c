// Two threads that each wait for the other's mutex end the run with a report of each wait and of the mutex's holder,
// not a hang.
// RUN: qx-clang -fsimdgen -O0 -traceback -pthread %s -o %t
// RUN: %exits 125 qxsim %t 2>&1 | FileCheck %s
// RUN: %exits 125 qxsim --schedule-seed 7 %t 2>&1 | FileCheck %s
// A join of the thread itself and a wait for nothing in particular are reported as well.
// RUN: %exits 125 qxsim %t forever 2>&1 | FileCheck %s --check-prefix=FOREVER

// CHECK:      qxsim: error: deadlock: every thread waits, and nothing can wake any of them
// CHECK-NEXT:   thread 1 waits for mutex 0x{{[0-9a-f]+}}, held by thread 2 in __qx_futex_wait, from pthread_mutex_lock+0x{{[0-9a-f]+}}, from main+0x{{[0-9a-f]+}}, {{.*}}thread-deadlock.c:45, from _start
// CHECK-NEXT:   thread 2 waits for mutex 0x{{[0-9a-f]+}}, held by thread 1 in __qx_futex_wait, from pthread_mutex_lock+0x{{[0-9a-f]+}}, from other+0x{{[0-9a-f]+}}, {{.*}}thread-deadlock.c:33, from
// CHECK-NOT:  not reached

// FOREVER:      qxsim: error: deadlock: every thread waits, and nothing can wake any of them
// FOREVER-NEXT:   thread 1 waits for thread 2 to end in __qx_thread_join, from pthread_join+0x{{[0-9a-f]+}}, from main
// FOREVER-NEXT:   thread 2 waits for condition variable 0x{{[0-9a-f]+}} in __qx_futex_wait

#include <pthread.h>
#include <stdio.h>
#include <string.h>

static pthread_mutex_t a = PTHREAD_MUTEX_INITIALIZER, b = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t never = PTHREAD_COND_INITIALIZER;
static pthread_barrier_t both;

static void* other(void* forever) {
  if (forever) {
    pthread_mutex_lock(&a);
    for (;;) pthread_cond_wait(&never, &a);
  }
  pthread_mutex_lock(&b);
  pthread_barrier_wait(&both);
  pthread_mutex_lock(&a);
  return NULL;
}

int main(int argc, char** argv) {
  pthread_t thread;
  const int forever = argc > 1 && strcmp(argv[1], "forever") == 0;
  pthread_barrier_init(&both, NULL, 2);
  pthread_create(&thread, NULL, other, forever ? &a : NULL);
  if (forever) return pthread_join(thread, NULL);
  pthread_mutex_lock(&a);
  pthread_barrier_wait(&both);
  pthread_mutex_lock(&b);
  puts("not reached");
  return 0;
}
