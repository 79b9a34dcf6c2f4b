// Under --strict a misuse of a mutex or of a thread ends the program with a message; without it the call fails as
// POSIX says, and the program goes on.
// RUN: qx-clang -fsimdgen -O2 -pthread %s -o %t
// RUN: for misuse in unlock-other unlock-free join-detached join-ended-detached join-twice detach-joined exit-holding; do \
// RUN:   %exits 139 qxsim %t $misuse 2>&1; done | FileCheck %s
// RUN: for misuse in unlock-other unlock-free join-detached join-ended-detached join-twice detach-joined exit-holding; do \
// RUN:   "$(dirname "$(command -v qx-clang)")/qxsim" %t $misuse; done 2>&1 | FileCheck %s --check-prefix=LAX

// CHECK: qxsim: error: a mutex is unlocked by a thread that does not hold it (pc {{.*}}, in __qx_thread_misuse)
// CHECK: qxsim: error: a mutex is unlocked that is not locked
// CHECK: qxsim: error: pthread_join of a detached thread
// CHECK: qxsim: error: pthread_join of a detached thread
// CHECK: qxsim: error: pthread_join of a thread that has already been joined
// CHECK: qxsim: error: pthread_detach of a thread that has been joined
// CHECK: qxsim: error: a thread ends while it holds a mutex

// LAX:      unlock-other: 1
// LAX-NEXT: unlock-free: 1
// LAX-NEXT: join-detached: 22
// LAX-NEXT: join-ended-detached: 22
// LAX-NEXT: join-twice: 22
// LAX-NEXT: detach-joined: 22
// LAX-NEXT: exit-holding: 0

#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;

static void* hold(void* argument) {
  pthread_mutex_lock(&mutex);
  return argument;
}

static void* nothing(void* argument) { return argument; }

static void* unlock(void* argument) { return (void*)(long)pthread_mutex_unlock(&mutex); }

int main(int argc, char** argv) {
  const char* misuse = argc > 1 ? argv[1] : "";
  pthread_t thread;
  long result = 0;
  void* value = NULL;
  if (!strcmp(misuse, "unlock-other")) {
    pthread_mutex_lock(&mutex);
    pthread_create(&thread, NULL, unlock, NULL);
    pthread_join(thread, &value);
    result = value != NULL;
  } else if (!strcmp(misuse, "unlock-free")) {
    result = pthread_mutex_unlock(&mutex) != 0;
  } else if (!strcmp(misuse, "join-detached")) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_create(&thread, &attributes, nothing, NULL);
    result = pthread_join(thread, NULL);
  } else if (!strcmp(misuse, "join-ended-detached")) {
    // Its record has gone with it by the time of the join.
    pthread_create(&thread, NULL, nothing, NULL);
    pthread_detach(thread);
    usleep(10000);
    result = pthread_join(thread, NULL);
  } else if (!strcmp(misuse, "join-twice") || !strcmp(misuse, "detach-joined")) {
    pthread_create(&thread, NULL, nothing, NULL);
    pthread_join(thread, NULL);
    result = misuse[0] == 'j' ? pthread_join(thread, NULL) : pthread_detach(thread);
  } else if (!strcmp(misuse, "exit-holding")) {
    pthread_create(&thread, NULL, hold, NULL);
    result = pthread_join(thread, NULL);
  }
  printf("%s: %ld\n", misuse, result);
  return 0;
}
