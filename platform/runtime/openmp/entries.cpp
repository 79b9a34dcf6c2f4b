// The entries of parallel regions and of the constructs that synchronise a team: barrier, critical, single, master,
// masked, reductions, copyprivate, flush and threadprivate data.

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "runtime.h"

using namespace omprt;

namespace {

// A critical section's name is 32 bytes of zeros that the compiler keeps; its first word gets the mutex.
pthread_mutex_t* critical_mutex(kmp_critical_name* name) {
  pthread_mutex_t** slot = (pthread_mutex_t**)name;
  // The acquire load pairs with the exchange below, so a thread that sees the pointer also sees
  // the initialised mutex.
  pthread_mutex_t* mutex = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
  if (mutex) return mutex;
  pthread_mutex_t* made = (pthread_mutex_t*)malloc(sizeof(pthread_mutex_t));
  pthread_mutex_init(made, nullptr);
  // Threads that meet a new name together may each make a mutex, but one alone is installed. When
  // the exchange fails it writes the winner's pointer into `mutex`, so the loser discards its own
  // and returns the one in use.
  if (__atomic_compare_exchange_n(slot, &mutex, made, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return made;
  pthread_mutex_destroy(made);
  free(made);
  return mutex;
}

// How a thread combines its part of a reduction: alone, under the construct's lock, or by the compiler's atomics.
enum ReduceMethod { kReduceAlone = 1, kReduceCritical = 1 | 0x100, kReduceAtomic = 2 };

int begin_reduce(ident_t* loc, kmp_critical_name* lock) {
  Thread* th = self();
  int method = kReduceAlone;
  // A team of one has nobody to exclude, so it takes no lock. In a larger team the atomic way is
  // used only if the compiler's flags offer it; with a null location the lock is taken.
  if (th->at.team->size > 1) {
    method = loc && (loc->flags & kIdentAtomicReduce) ? kReduceAtomic : kReduceCritical;
    if (method == kReduceCritical) pthread_mutex_lock(critical_mutex(lock));
  }
  // Kept for end_reduce, which must know whether there is a lock to release.
  th->at.reduce_method = method;
  // The compiled code expects 1 or 2, so the bit that marks the locked way is cut off: 0x101
  // becomes 1, the same answer as for a thread alone.
  return method & 0xff;
}

void end_reduce(kmp_critical_name* lock) {
  Thread* th = self();
  if (th->at.reduce_method == kReduceCritical) pthread_mutex_unlock(critical_mutex(lock));
  th->at.reduce_method = 0;
}

// The copies of a threadprivate variable reached through the run time, one per thread number.
struct ThreadprivateCopies {
  // Guards the array of copies and its capacity, and is held while a copy is built.
  pthread_mutex_t lock;
  void* original;
  size_t size;
  void* initial;  // the original's bytes when first asked for
  void** copies;
  int capacity;
};

struct Registered {
  void* data;
  void* (*ctor)(void*);
  void* (*cctor)(void*, void*);
  Registered* next;
};
// Guards the list of registered variables and the creation of each variable's ThreadprivateCopies.
pthread_mutex_t threadprivate_lock = PTHREAD_MUTEX_INITIALIZER;
Registered* registered_types;

// The caller must hold threadprivate_lock. New entries go in at the head, so the latest
// registration of an address is the one found.
Registered* find_registered(void* data) {
  for (Registered* entry = registered_types; entry; entry = entry->next)
    if (entry->data == data) return entry;
  return nullptr;
}

}  // namespace

extern "C" {

kmp_int32 __kmpc_global_thread_num(ident_t*) { return self()->gtid; }
kmp_int32 __kmpc_bound_thread_num(ident_t*) { return self()->at.tid; }
kmp_int32 __kmpc_bound_num_threads(ident_t*) { return self()->at.team->size; }
kmp_int32 __kmpc_in_parallel(ident_t*) { return self()->at.team->active_level > 0; }
kmp_int32 __kmpc_ok_to_fork(ident_t*) { return 1; }
void __kmpc_begin(ident_t*, kmp_int32) { initialize(); }
void __kmpc_end(ident_t*) {}

// Holds for one region: the next fork or serialized region clears it.
void __kmpc_push_num_threads(ident_t*, kmp_int32, kmp_int32 nthreads) { self()->pushed_nthreads = nthreads; }
void __kmpc_push_proc_bind(ident_t*, kmp_int32, int) {}

void __kmpc_fork_call(ident_t*, kmp_int32 argc, kmpc_micro microtask, ...) {
  Thread* th = self();
  void* argv[32] = {nullptr};
  // More arguments than argv holds would be written past its end, so the program is stopped
  // instead.
  if (argc > 32) abort();
  va_list ap;
  va_start(ap, microtask);
  for (int i = 0; i < argc; i++) argv[i] = va_arg(ap, void*);
  va_end(ap);
  int nthreads = th->pushed_nthreads > 0 ? th->pushed_nthreads : th->at.task->controls.nthreads;
  // Cleared before the region starts, so that neither a region inside it nor a later one takes
  // over this count.
  th->pushed_nthreads = 0;
  fork_team(th, nthreads, microtask, argc, argv);
}

void __kmpc_serialized_parallel(ident_t*, kmp_int32) {
  Thread* th = self();
  // A count pushed for this region has no use when it runs serialized, and must not be left for
  // the next fork.
  th->pushed_nthreads = 0;
  enter_serialized(th);
}

void __kmpc_end_serialized_parallel(ident_t*, kmp_int32) { leave_serialized(self()); }

void __kmpc_barrier(ident_t*, kmp_int32) { barrier(self()); }
kmp_int32 __kmpc_cancel_barrier(ident_t*, kmp_int32) {
  barrier(self());
  // Zero tells the compiled code that the region was not cancelled, in keeping with
  // omp_get_cancellation.
  return 0;
}

void __kmpc_flush(ident_t*) { __atomic_thread_fence(__ATOMIC_SEQ_CST); }

void __kmpc_critical(ident_t*, kmp_int32, kmp_critical_name* name) { pthread_mutex_lock(critical_mutex(name)); }
void __kmpc_critical_with_hint(ident_t*, kmp_int32, kmp_critical_name* name, uint32_t) {
  pthread_mutex_lock(critical_mutex(name));
}
void __kmpc_end_critical(ident_t*, kmp_int32, kmp_critical_name* name) { pthread_mutex_unlock(critical_mutex(name)); }

kmp_int32 __kmpc_master(ident_t*, kmp_int32) { return self()->at.tid == 0; }
void __kmpc_end_master(ident_t*, kmp_int32) {}
kmp_int32 __kmpc_masked(ident_t*, kmp_int32, kmp_int32 filter) { return self()->at.tid == filter; }
void __kmpc_end_masked(ident_t*, kmp_int32) {}

// Every member meets the team's single constructs in the same order; the first to reach the n-th one runs it.
kmp_int32 __kmpc_single(ident_t*, kmp_int32) {
  Thread* th = self();
  // With single_seq at 4, a thread reaching its fifth single expects 4 and stores 5, so it runs
  // the block. Later arrivals also expect 4, find 5 or more, and get 0. This works without a
  // barrier only while each member counts every single, whether it ran it or not.
  unsigned mine = ++th->at.singles;
  unsigned before = mine - 1;
  return __atomic_compare_exchange_n(&th->at.team->single_seq, &before, mine, false, __ATOMIC_ACQ_REL,
                                     __ATOMIC_RELAXED);
}
void __kmpc_end_single(ident_t*, kmp_int32) {}

void __kmpc_copyprivate(ident_t*, kmp_int32, size_t, void* data, void (*copy)(void*, void*), kmp_int32 didit) {
  Thread* th = self();
  Team* team = th->at.team;
  if (didit) team->copyprivate_data = data;
  // The first barrier ensures that the pointer is set before others read it. The second keeps the
  // thread that ran the single from going on, and its data from changing or going out of scope,
  // until all have copied.
  barrier(th);
  if (!didit) copy(data, team->copyprivate_data);
  barrier(th);
}

kmp_int32 __kmpc_reduce_nowait(ident_t* loc, kmp_int32, kmp_int32, size_t, void*, void (*)(void*, void*),
                               kmp_critical_name* lock) {
  return begin_reduce(loc, lock);
}
void __kmpc_end_reduce_nowait(ident_t*, kmp_int32, kmp_critical_name* lock) { end_reduce(lock); }

kmp_int32 __kmpc_reduce(ident_t* loc, kmp_int32, kmp_int32, size_t, void*, void (*)(void*, void*),
                        kmp_critical_name* lock) {
  return begin_reduce(loc, lock);
}
void __kmpc_end_reduce(ident_t*, kmp_int32, kmp_critical_name* lock) {
  // The lock goes before the barrier: a thread that waited while holding it would block those
  // still to combine their parts, and they would never arrive.
  end_reduce(lock);
  barrier(self());
}

void __kmpc_threadprivate_register(ident_t*, void* data, void* (*ctor)(void*), void* (*cctor)(void*, void*),
                                   void (*)(void*)) {
  Registered* entry = (Registered*)calloc(1, sizeof(Registered));
  entry->data = data;
  entry->ctor = ctor;
  entry->cctor = cctor;
  // The entry is filled in before this, so the lock covers only linking it into the list.
  pthread_mutex_lock(&threadprivate_lock);
  entry->next = registered_types;
  registered_types = entry;
  pthread_mutex_unlock(&threadprivate_lock);
}

// The initial thread's copy is the variable itself; another thread's starts as the variable's value when first asked
// for, or is built by its registered constructor.
void* __kmpc_threadprivate_cached(ident_t*, kmp_int32 gtid, void* data, size_t size, void*** cache) {
  if (gtid == 0) return data;
  ThreadprivateCopies** where = (ThreadprivateCopies**)cache;
  // After the first use this load is enough to find the structure, without threadprivate_lock.
  ThreadprivateCopies* copies = __atomic_load_n(where, __ATOMIC_ACQUIRE);
  if (!copies) {
    pthread_mutex_lock(&threadprivate_lock);
    // Another thread may have made it while this one waited for the lock, so the pointer is read
    // again.
    copies = *where;
    if (!copies) {
      copies = (ThreadprivateCopies*)calloc(1, sizeof(ThreadprivateCopies));
      pthread_mutex_init(&copies->lock, nullptr);
      copies->original = data;
      copies->size = size;
      copies->initial = malloc(size ? size : 1);
      // Copies made later start from these bytes, even if the initial thread has changed the
      // variable since.
      memcpy(copies->initial, data, size);
      // Stored last and with release order, so a thread that finds the pointer without the lock
      // sees every field filled in.
      __atomic_store_n(where, copies, __ATOMIC_RELEASE);
    }
    pthread_mutex_unlock(&threadprivate_lock);
  }
  // Threads with different numbers share the array, and copy_slot gets both it and its capacity by
  // address, so the lookup needs the lock too.
  pthread_mutex_lock(&copies->lock);
  void** slot = copy_slot(&copies->copies, &copies->capacity, gtid);
  void* copy = *slot;
  if (!copy) {
    copy = calloc(1, size ? size : 1);
    // Taken while copies->lock is held. The creation above lets go of threadprivate_lock before
    // that lock is taken, so the two are never nested the other way round, which could deadlock.
    pthread_mutex_lock(&threadprivate_lock);
    Registered* type = find_registered(data);
    pthread_mutex_unlock(&threadprivate_lock);
    // A default constructor comes first, then a copy constructor, which reads the variable itself
    // and not the saved bytes. Plain data gets the saved bytes. The slot is filled only
    // afterwards, so later calls by this thread return the finished copy.
    if (type && type->ctor) type->ctor(copy);
    else if (type && type->cctor) type->cctor(copy, data);
    else memcpy(copy, copies->initial, size);
    *slot = copy;
  }
  pthread_mutex_unlock(&copies->lock);
  return copy;
}

}  // extern "C"
