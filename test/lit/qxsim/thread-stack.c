// A thread's stack has the size that its attributes ask for, and a thread that goes below it stops the program
// rather than write over the heap that lies under it.
// RUN: qx-clang -fsimdgen -O0 -pthread %s -o %t
// RUN: %exits 139 qxsim %t 2>&1 | FileCheck %s
// RUN: %exits 139 "$(dirname "$(command -v qx-clang)")/qxsim" %t 2>&1 | FileCheck %s
// CHECK:      within 64 KiB: 1275
// CHECK-NEXT: qxsim: error: stack overflow: %sp would be 0x{{[0-9a-f]+}}, below the thread's stack (pc 0x{{[0-9a-f]+}}, in deep+0x{{[0-9a-f]+}})

#include <pthread.h>
#include <stdio.h>

static long deep(long n) {
  volatile char frame[1024];
  frame[0] = (char)n;
  return n ? deep(n - 1) + frame[0] : 0;
}

static void* run(void* depth) { return (void*)deep((long)depth); }

int main(void) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 64 << 10);
  pthread_t thread;
  void* result;
  pthread_create(&thread, &attributes, run, (void*)50);
  pthread_join(thread, &result);
  printf("within 64 KiB: %ld\n", (long)result);
  fflush(stdout);
  pthread_create(&thread, &attributes, run, (void*)100);
  pthread_join(thread, &result);
  puts("not reached");
  return 0;
}
