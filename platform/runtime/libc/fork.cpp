// fork, with the handlers of pthread_atfork around the simulator's copy of the machine, and _Fork and vfork, which
// copy it without them. The child has the forking thread alone, so a lock that another thread held stays held in it:
// the handlers are how a library takes its locks before the copy and gives them back on both sides after it.

#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include "threads_support.h"

extern "C" pid_t __qx_fork(void);

namespace {

// The handlers of one pthread_atfork call. The list only grows, and no entry moves or goes, so that a fork walks the
// part that was there when it began while another thread adds to it.
struct Handlers {
  void (*prepare)(void);
  void (*parent)(void);
  void (*child)(void);
  Handlers* earlier;
  Handlers* later;
};

Handlers* oldest;
Handlers* newest;
// Held across the copy itself, so that the child never has a list that another thread was halfway through changing.
// A thread that runs alone needs no lock against the others.
pthread_mutex_t registration = PTHREAD_MUTEX_INITIALIZER;

bool lock_registration() {
  if (__qx_live_threads() == 1) return false;
  pthread_mutex_lock(&registration);
  return true;
}

// The parent's and the child's handlers run in the order of their registration, from `first` to `last`.
void run_in_order(Handlers* first, Handlers* last, bool in_child) {
  if (!last) return;
  for (Handlers* handlers = first;; handlers = handlers->later) {
    void (*handler)(void) = in_child ? handlers->child : handlers->parent;
    if (handler) handler();
    if (handlers == last) return;
  }
}

}  // namespace

extern "C" {

int pthread_atfork(void (*prepare)(void), void (*parent)(void), void (*child)(void)) {
  Handlers* handlers = static_cast<Handlers*>(malloc(sizeof(Handlers)));
  if (!handlers) return ENOMEM;
  *handlers = {prepare, parent, child, nullptr, nullptr};
  pthread_mutex_lock(&registration);
  handlers->earlier = newest;
  (newest ? newest->later : oldest) = handlers;
  newest = handlers;
  pthread_mutex_unlock(&registration);
  return 0;
}

// The prepare handlers run last registered first; those that they register themselves run at the next fork. The
// parent's handlers run when the copy fails too, as the parent goes on either way.
pid_t fork(void) {
  bool locked = lock_registration();
  Handlers* const first = oldest;
  Handlers* const last = newest;
  if (locked) pthread_mutex_unlock(&registration);
  for (Handlers* handlers = last; handlers; handlers = handlers == first ? nullptr : handlers->earlier)
    if (handlers->prepare) handlers->prepare();
  locked = lock_registration();
  const pid_t child = __qx_fork();
  const int failure = errno;
  if (locked) pthread_mutex_unlock(&registration);
  run_in_order(first, last, child == 0);
  if (child < 0) errno = failure;
  return child;
}

pid_t _Fork(void) { return __qx_fork(); }

// The child of vfork may do nothing but exec or _exit, so no handler runs in it; nor, then, in the parent.
pid_t vfork(void) { return __qx_fork(); }

}  // extern "C"
