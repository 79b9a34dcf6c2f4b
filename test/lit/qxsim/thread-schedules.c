// Threads take turns after a time slice, so that one spinning on a flag lets the others set it; a seed varies the
// turns, and the same seed repeats a run exactly, to the counts of each thread's instructions.
// RUN: qx-clang -fsimdgen -O2 -pthread %s -o %t
// RUN: qxsim --stats %t > %t.plain 2>&1
// RUN: qxsim --stats %t > %t.again 2>&1
// RUN: diff %t.plain %t.again
// RUN: FileCheck %s < %t.plain
// RUN: qxsim --stats --schedule-seed 11 %t > %t.seeded 2>&1
// RUN: qxsim --stats --schedule-seed 11 %t > %t.seeded-again 2>&1
// RUN: diff %t.seeded %t.seeded-again
// RUN: FileCheck %s < %t.seeded
// RUN: qxsim --stats --schedule-seed 12 %t 2>&1 | FileCheck %s
// RUN: %exits 2 qxsim --schedule-seed %t 2>&1 | FileCheck %s --check-prefix=USAGE

// CHECK:      turns 4000, sum 7998000
// CHECK:      instructions: [[TOTAL:[0-9]+]]
// CHECK:      thread 1: instructions {{[0-9]+}}, cycles {{[0-9]+}}
// CHECK-NEXT: thread 2: instructions {{[0-9]+}}, cycles {{[0-9]+}}
// CHECK-NEXT: thread 3: instructions {{[0-9]+}}, cycles {{[0-9]+}}
// CHECK-NOT:  thread 4

// USAGE: qxsim: error: --schedule-seed needs a number

#include <pthread.h>
#include <stdio.h>

enum { kTurns = 4000 };

static volatile int turn;  // whose turn it is: 0 or 1
static long sum;

// Each waits for its turn by spinning, with no call that blocks.
static void* take_turns(void* argument) {
  const int me = (int)(long)argument;
  for (int i = me; i < kTurns; i += 2) {
    while (__atomic_load_n(&turn, __ATOMIC_ACQUIRE) != me) {
    }
    sum += i;
    __atomic_store_n(&turn, 1 - me, __ATOMIC_RELEASE);
  }
  return NULL;
}

int main(void) {
  pthread_t threads[2];
  for (long i = 0; i < 2; ++i) pthread_create(&threads[i], NULL, take_turns, (void*)i);
  for (int i = 0; i < 2; ++i) pthread_join(threads[i], NULL);
  printf("turns %d, sum %ld\n", kTurns, sum);
  return 0;
}
