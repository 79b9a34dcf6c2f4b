// The OpenMP API's routines: the queries and settings of the current region, the locks, and the clock.

#include <limits.h>
#include <stdlib.h>
#include <time.h>

#include <omp.h>
#include "runtime.h"

using namespace omprt;

namespace {

// Walks from the running thread's team up through its parents. Gives null for a negative level or
// one deeper than the current team, so callers must test the result.
Team* team_at_level(int level) {
  Thread* th = self();
  Team* team = th->at.team;
  if (level < 0 || level > team->level) return nullptr;
  while (team->level > level) team = team->parent;
  return team;
}

// A nested lock knows its owner and how often the owner holds it.
struct NestLock {
  // Guards owner and count, and is held only while they are read or changed, not for as long as
  // the nested lock is owned. While the lock is free, owner is null and count is 0.
  pthread_mutex_t mutex;
  pthread_cond_t released;
  Thread* owner;
  int count;
};

}  // namespace

extern "C" {

void omp_set_num_threads(int nthreads) {
  // Kept in the current task's controls, where __kmpc_fork_call finds it when no count was pushed
  // for the region. Zero and negative numbers leave the setting as it was.
  if (nthreads > 0) self()->at.task->controls.nthreads = nthreads;
}
int omp_get_num_threads(void) { return self()->at.team->size; }
int omp_get_max_threads(void) { return self()->at.task->controls.nthreads; }
int omp_get_thread_num(void) { return self()->at.tid; }
int omp_get_num_procs(void) {
  // The globals are read directly here, without going by way of self(), so they must be set up
  // first.
  initialize();
  return globals.nprocs;
}
int omp_in_parallel(void) { return self()->at.team->active_level > 0; }
void omp_set_dynamic(int dynamic) { self()->at.task->controls.dynamic = dynamic != 0; }
int omp_get_dynamic(void) { return self()->at.task->controls.dynamic; }
int omp_get_cancellation(void) { return 0; }
void omp_set_nested(int nested) {
  initialize();
  // Nesting has no flag of its own: it is the limit on active levels, shared by all threads.
  // Turning it off sets 1, replacing a limit set by omp_set_max_active_levels, and omp_get_nested
  // reports whether the limit is above 1.
  globals.max_active_levels = nested ? kMaxActiveLevelsLimit : 1;
}
int omp_get_nested(void) {
  initialize();
  return globals.max_active_levels > 1;
}

void omp_set_schedule(omp_sched_t kind, int chunk) {
  // The monotonic bit is masked off only for the range check. The kind is stored with it, so
  // omp_get_schedule gives back what was set. An unknown kind changes neither field.
  int base = (int)kind & ~kApiMonotonic;
  if (base < kApiStatic || base > kApiAuto) return;
  Controls& controls = self()->at.task->controls;
  controls.run_sched = (int)kind;
  // Zero stands for no chunk size given; negative values are folded into it.
  controls.run_chunk = chunk > 0 ? chunk : 0;
}
void omp_get_schedule(omp_sched_t* kind, int* chunk) {
  const Controls& controls = self()->at.task->controls;
  *kind = (omp_sched_t)controls.run_sched;
  *chunk = controls.run_chunk;
}

int omp_get_thread_limit(void) { return INT_MAX; }
int omp_get_supported_active_levels(void) { return kMaxActiveLevelsLimit; }
void omp_set_max_active_levels(int levels) {
  initialize();
  // Too high a limit is lowered to the supported one, while a negative one is ignored.
  if (levels >= 0) globals.max_active_levels = levels < kMaxActiveLevelsLimit ? levels : kMaxActiveLevelsLimit;
}
int omp_get_max_active_levels(void) {
  initialize();
  return globals.max_active_levels;
}
int omp_get_level(void) { return self()->at.team->level; }
int omp_get_active_level(void) { return self()->at.team->active_level; }

int omp_get_ancestor_thread_num(int level) {
  Thread* th = self();
  Team* team = th->at.team;
  if (level < 0 || level > team->level) return -1;
  int tid = th->at.tid;
  while (team->level > level) {
    // The number in the parent team must be taken before moving to that team. For thread 3 of a
    // level 2 team whose parent_tid is 1, level 2 gives 3 and level 1 gives 1.
    tid = team->parent_tid;
    team = team->parent;
  }
  return tid;
}
int omp_get_team_size(int level) {
  Team* team = team_at_level(level);
  return team ? team->size : -1;
}

omp_proc_bind_t omp_get_proc_bind(void) { return omp_proc_bind_false; }
int omp_get_max_task_priority(void) { return 0; }
int omp_get_num_devices(void) { return 0; }
int omp_get_default_device(void) { return 0; }
int omp_is_initial_device(void) { return 1; }
int omp_get_initial_device(void) { return 0; }

void omp_init_lock(omp_lock_t* lock) {
  // The lock variable holds only a pointer to a mutex on the heap, which omp_destroy_lock frees.
  // Set, unset and test use the pointer unchecked, so they must come between the two calls.
  pthread_mutex_t* mutex = (pthread_mutex_t*)malloc(sizeof(pthread_mutex_t));
  pthread_mutex_init(mutex, nullptr);
  lock->_lk = mutex;
}
void omp_init_lock_with_hint(omp_lock_t* lock, omp_sync_hint_t) { omp_init_lock(lock); }
void omp_destroy_lock(omp_lock_t* lock) {
  pthread_mutex_destroy((pthread_mutex_t*)lock->_lk);
  free(lock->_lk);
  lock->_lk = nullptr;
}
void omp_set_lock(omp_lock_t* lock) { pthread_mutex_lock((pthread_mutex_t*)lock->_lk); }
void omp_unset_lock(omp_lock_t* lock) { pthread_mutex_unlock((pthread_mutex_t*)lock->_lk); }
// pthread_mutex_trylock gives 0 on success, which becomes 1 here; a lock that is held gives 0.
int omp_test_lock(omp_lock_t* lock) { return pthread_mutex_trylock((pthread_mutex_t*)lock->_lk) == 0; }

void omp_init_nest_lock(omp_nest_lock_t* lock) {
  // The zeroed memory is already the free state: no owner and a count of 0.
  NestLock* state = (NestLock*)calloc(1, sizeof(NestLock));
  pthread_mutex_init(&state->mutex, nullptr);
  pthread_cond_init(&state->released, nullptr);
  lock->_lk = state;
}
void omp_init_nest_lock_with_hint(omp_nest_lock_t* lock, omp_sync_hint_t) { omp_init_nest_lock(lock); }
void omp_destroy_nest_lock(omp_nest_lock_t* lock) {
  NestLock* state = (NestLock*)lock->_lk;
  pthread_mutex_destroy(&state->mutex);
  pthread_cond_destroy(&state->released);
  free(state);
  lock->_lk = nullptr;
}
void omp_set_nest_lock(omp_nest_lock_t* lock) {
  NestLock* state = (NestLock*)lock->_lk;
  Thread* th = self();
  // The owner passes the loop below at once and only raises the count. Others sleep, which lets go
  // of the mutex so that the owner can get in to release, and they test again on waking because
  // another thread may have taken the lock meanwhile.
  pthread_mutex_lock(&state->mutex);
  while (state->owner && state->owner != th) pthread_cond_wait(&state->released, &state->mutex);
  state->owner = th;
  state->count++;
  pthread_mutex_unlock(&state->mutex);
}
void omp_unset_nest_lock(omp_nest_lock_t* lock) {
  NestLock* state = (NestLock*)lock->_lk;
  pthread_mutex_lock(&state->mutex);
  // The owner is tested first, so a call from another thread leaves the count alone. With a count
  // of 2, the first release leaves 1 and the lock stays owned; the second reaches 0, clears the
  // owner and wakes one waiter.
  if (state->owner == self() && --state->count == 0) {
    state->owner = nullptr;
    pthread_cond_signal(&state->released);
  }
  pthread_mutex_unlock(&state->mutex);
}
int omp_test_nest_lock(omp_nest_lock_t* lock) {
  NestLock* state = (NestLock*)lock->_lk;
  Thread* th = self();
  pthread_mutex_lock(&state->mutex);
  // Stays 0 if another thread owns the lock, without waiting for it. Otherwise the result is the
  // new depth: 1 when first taken, 2 when the owner takes it again.
  int count = 0;
  if (!state->owner || state->owner == th) {
    state->owner = th;
    count = ++state->count;
  }
  pthread_mutex_unlock(&state->mutex);
  return count;
}

double omp_get_wtime(void) {
  struct timespec now;
  // The monotonic clock does not jump when the time of day is set, so differences between two
  // calls are usable. 5 s and 250000000 ns give 5.25.
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}
double omp_get_wtick(void) {
  struct timespec resolution;
  clock_getres(CLOCK_MONOTONIC, &resolution);
  return (double)resolution.tv_sec + (double)resolution.tv_nsec * 1e-9;
}

}  // extern "C"
