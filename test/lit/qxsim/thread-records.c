// A thread's record goes when it is joined or, detached, when it ends: thousands of threads, each started and ended
// in turn, fit in a heap that holds the strict checks' freed blocks and little more.
// RUN: qx-clang -fsimdgen -O2 -pthread %s -o %t
// RUN: qxsim --strict --max-heap 80000000 %t | FileCheck %s

// CHECK: started 8000, joined 4000 giving 16000000

#include <pthread.h>
#include <stdio.h>
#include <unistd.h>

enum { kThreads = 8000 };

static void* give_back(void* argument) { return argument; }

int main(void) {
  long sum = 0, joined = 0;
  for (long i = 0; i < kThreads; ++i) {
    pthread_t thread;
    if (pthread_create(&thread, NULL, give_back, (void*)i) != 0) {
      printf("thread %ld was not started\n", i);
      return 1;
    }
    void* result;
    if (i % 2 == 0) {
      pthread_detach(thread);
    } else if (pthread_join(thread, &result) == 0) {
      sum += (long)result;
      ++joined;
    }
  }
  printf("started %d, joined %ld giving %ld\n", kThreads, joined, sum);
  return 0;
}
