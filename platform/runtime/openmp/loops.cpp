// Worksharing loops. The compiler numbers a loop's iterations from its lower bound by its step; a static schedule is
// computed by each thread alone, a dispatched one hands out chunks from the team's shared record, and an ordered loop
// lets the ordered regions run in the order of the iterations.

#include <stdlib.h>

#include "runtime.h"

using namespace omprt;

namespace {

// The number of iterations from LB to UB by ST, in the loop's type T.
template <typename T, typename ST>
uint64_t trip_count(T lb, T ub, ST st) {
  // UB is inclusive, hence the + 1: from 0 to 9 by 3 gives 9 / 3 + 1 = 4 iterations.
  if (st > 0) return ub < lb ? 0 : (uint64_t)(ub - lb) / (uint64_t)st + 1;
  // The step is widened before it is negated, because the smallest 32-bit value has no positive
  // counterpart in 32 bits.
  if (st < 0) return lb < ub ? 0 : (uint64_t)(lb - ub) / (uint64_t)(-(int64_t)st) + 1;
  // A step of zero counts as one iteration and never reaches the divisions.
  return 1;
}

// Iterations FIRST to LAST of the normalised space as values of the loop.
template <typename T, typename ST>
void set_bounds(T lb, ST st, uint64_t first, uint64_t last, T* lower, T* upper) {
  *lower = (T)(lb + (T)(first * (uint64_t)(int64_t)st));
  *upper = (T)(lb + (T)(last * (uint64_t)(int64_t)st));
}

// The share of an even split: the first REMAINDER threads get one iteration more.
void balanced_share(uint64_t trip, int nthreads, int tid, uint64_t* first, uint64_t* count) {
  // With 10 iterations and 4 threads, base and remainder are both 2: the counts are 3, 3, 2, 2 and
  // the shares start at 0, 3, 6, 8. A thread left without work gets FIRST equal to TRIP.
  uint64_t base = trip / (uint64_t)nthreads, remainder = trip % (uint64_t)nthreads;
  *count = base + ((uint64_t)tid < remainder);
  *first = base * (uint64_t)tid + ((uint64_t)tid < remainder ? (uint64_t)tid : remainder);
}

// On entry *plower and *pupper bound the whole loop; on return they bound the calling thread's
// part. The result follows from the thread's number and the team's size alone, so no lock is
// taken.
template <typename T, typename ST>
void static_init(kmp_int32, kmp_int32 schedule, kmp_int32* plastiter, T* plower, T* pupper, ST* pstride,
                 ST incr, ST chunk) {
  Thread* th = self();
  Team* team = th->at.team;
  int nthreads = team->size, tid = th->at.tid;
  T lb = *plower;
  uint64_t trip = trip_count<T, ST>(lb, *pupper, incr);
  schedule &= ~kScheduleModifiers;
  // The distribute forms are split by the same arithmetic as the loop forms.
  if (schedule == kDistributeStaticChunked) schedule = kStaticChunked;
  if (schedule == kDistributeStatic) schedule = kStatic;
  if (trip == 0) {
    if (plastiter) *plastiter = 0;
    *pstride = incr;
    *pupper = (T)(lb - (T)incr);
    return;
  }
  // Only the thread's first chunk is set here; adding *pstride to both bounds leads to its next
  // one. With 10 iterations, chunk 2, step 1 and 3 threads, thread 1 gets 2 to 3 and stride 6,
  // then 8 to 9. A chunk of zero or less falls through to the even split.
  if (schedule == kStaticChunked && chunk > 0) {
    uint64_t size = (uint64_t)chunk;
    uint64_t first = (uint64_t)tid * size;
    uint64_t chunks = (trip + size - 1) / size;
    // Chunks go round the threads in turn, so the last one's index modulo the team size names its
    // owner: of 5 chunks among 3 threads, index 4 belongs to thread 1.
    if (plastiter) *plastiter = (int)((chunks - 1) % (uint64_t)nthreads) == tid;
    *pstride = (ST)((int64_t)size * nthreads * (int64_t)incr);
    // The upper bound is not cut to the loop's end: chunk 4 of 10 iterations gives thread 2 the
    // range 8 to 11, which the caller has to clip.
    set_bounds<T, ST>(lb, incr, first, first + size - 1, plower, pupper);
    return;
  }
  uint64_t first, count;
  balanced_share(trip, nthreads, tid, &first, &count);
  // The test of count matters: a thread without work has first equal to trip and would otherwise
  // also claim the last iteration.
  if (plastiter) *plastiter = count > 0 && first + count == trip;
  *pstride = (ST)((int64_t)trip * (int64_t)incr);
  // An idle thread gets an empty range just past the loop: with iterations 0 and 1 and 4 threads,
  // thread 3 gets lower 2 and upper 1.
  if (count == 0) {
    set_bounds<T, ST>(lb, incr, trip, trip, plower, pupper);
    *pupper = (T)(*plower - (T)incr);
    return;
  }
  set_bounds<T, ST>(lb, incr, first, first + count - 1, plower, pupper);
}

// The schedule that runtime and auto stand for, from the thread's settings.
void resolve_schedule(const Thread* th, int32_t* kind, int64_t* chunk) {
  // The chunk passed in is dropped here in favour of the one in the current task's controls.
  if (*kind == kRuntime) {
    *chunk = th->at.task->controls.run_chunk;
    switch (th->at.task->controls.run_sched & ~kApiMonotonic) {
      case kApiDynamic: *kind = kDynamicChunked; break;
      case kApiGuided: *kind = kGuidedChunked; break;
      case kApiAuto: *kind = kStatic; break;
      default: *kind = *chunk > 0 ? kStaticChunked : kStatic; break;
    }
  }
  if (*kind == kAuto) *kind = kStatic;
  if (*kind == kStaticChunked && *chunk <= 0) *kind = kStatic;
  if (*kind != kStatic && *kind != kStaticChunked && *kind != kGuidedChunked) *kind = kDynamicChunked;
  // This must follow the tests above, which read a chunk of zero or less as none given. From here
  // on next_chunk can divide by the chunk and advance by it.
  if (*chunk <= 0) *chunk = 1;
}

// Each thread calls this for itself: the first to arrive fills the shared slot, and the others
// only attach to it. Threads recognise the same loop by their own count in at.loops, so all
// members must meet the dispatched loops in the same order.
template <typename T, typename ST>
void dispatch_init(kmp_int32 gtid, kmp_int32 schedule, T lb, T ub, ST st, ST chunk) {
  Thread* th = self();
  Team* team = th->at.team;
  int32_t kind = schedule & ~kScheduleModifiers;
  bool ordered = kind >= kOrderedStaticChunked && kind <= kOrderedAuto;
  // Ordered numbers lie 32 above the plain ones: 67 becomes 35, kDynamicChunked.
  if (ordered) kind -= kOrderedOffset;
  int64_t size = chunk;
  resolve_schedule(th, &kind, &size);
  int64_t seq = th->at.loops++;
  Dispatch* slot = &team->dispatch[seq % kDispatchSlots];
  pthread_mutex_lock(&team->lock);
  // The slot may still hold the loop of eight before, until its last thread has left it.
  while (slot->seq != seq && slot->finished < team->size) pthread_cond_wait(&team->changed, &team->lock);
  // A later thread must leave the record alone, since chunks may already have been handed out and
  // resetting next would run them twice.
  if (slot->seq != seq) {
    slot->seq = seq;
    slot->finished = 0;
    slot->kind = kind;
    slot->ordered = ordered;
    slot->trip = trip_count<T, ST>(lb, ub, st);
    slot->next = 0;
    slot->chunk = (uint64_t)size;
    slot->ordered_next = 0;
    slot->lb = (int64_t)lb;
    slot->st = (int64_t)st;
  }
  pthread_mutex_unlock(&team->lock);
  th->at.dispatch = slot;
  th->at.static_next = 0;
  th->at.ordered_done = false;
}

// The next chunk of iterations for TH, under the team's lock; false when none is left.
bool next_chunk(Thread* th, Dispatch* slot, uint64_t* first, uint64_t* last) {
  int nthreads = th->at.team->size, tid = th->at.tid;
  uint64_t trip = slot->trip;
  // The static kinds advance the thread's own static_next, so each thread's chunks are fixed in
  // advance; the other kinds advance the shared slot->next, so whoever asks first gets the next
  // chunk.
  switch (slot->kind) {
    case kStatic: {
      if (th->at.static_next++ > 0) return false;
      uint64_t count;
      balanced_share(trip, nthreads, tid, first, &count);
      if (count == 0) return false;
      *last = *first + count - 1;
      return true;
    }
    case kStaticChunked: {
      // Thread 1 of 3 takes chunks 1, 4, 7 and so on, until the index reaches the rounded-up
      // number of chunks.
      uint64_t index = (uint64_t)tid + th->at.static_next++ * (uint64_t)nthreads;
      if (index >= (trip + slot->chunk - 1) / slot->chunk) return false;
      *first = index * slot->chunk;
      break;
    }
    case kGuidedChunked: {
      if (slot->next >= trip) return false;
      uint64_t remaining = trip - slot->next;
      // Half of an even share of what remains, rounded up: with 100 iterations and 4 threads the
      // first chunk is 107 / 8 = 13, the next, from 87, is 94 / 8 = 11. The loop's chunk is the
      // lower limit.
      uint64_t size = (remaining + 2 * (uint64_t)nthreads - 1) / (2 * (uint64_t)nthreads);
      if (size < slot->chunk) size = slot->chunk;
      *first = slot->next;
      slot->next += size;
      *last = (size >= remaining ? trip : *first + size) - 1;
      return true;
    }
    default:
      if (slot->next >= trip) return false;
      *first = slot->next;
      // This may pass trip, which the test above takes as the end; the last chunk is cut below: 10
      // iterations by 4 give 0 to 3, 4 to 7 and 8 to 9.
      slot->next += slot->chunk;
      break;
  }
  *last = trip - *first <= slot->chunk ? trip - 1 : *first + slot->chunk - 1;
  return true;
}

template <typename T, typename ST>
int dispatch_next(kmp_int32 gtid, kmp_int32* plastiter, T* plower, T* pupper, ST* pstride) {
  Thread* th = self();
  Team* team = th->at.team;
  Dispatch* slot = th->at.dispatch;
  // The pointer is cleared once the thread has been told that no chunk is left, so another call
  // returns 0 without counting it as finished again.
  if (!slot) return 0;
  pthread_mutex_lock(&team->lock);
  uint64_t first, last;
  bool more = next_chunk(th, slot, &first, &last);
  if (!more) {
    // When the last member is counted here, the slot becomes free for a later loop, and the
    // broadcast wakes threads waiting for it in dispatch_init.
    slot->finished++;
    th->at.dispatch = nullptr;
    pthread_cond_broadcast(&team->changed);
  }
  pthread_mutex_unlock(&team->lock);
  if (!more) return 0;
  // The slot can be read without the lock: this thread is not yet counted in finished, so
  // dispatch_init cannot refill it, and lb, st and trip stay fixed until then.
  set_bounds<T, ST>((T)slot->lb, (ST)slot->st, first, last, plower, pupper);
  if (pstride) *pstride = (ST)slot->st;
  if (plastiter) *plastiter = last == slot->trip - 1;
  th->at.ordered_cur = first;
  th->at.ordered_last = last;
  th->at.ordered_done = false;
  return 1;
}

// Waits, under the team's lock, until the ordered region of TH's iteration may run.
void wait_for_turn(Thread* th, Team* team, Dispatch* slot) {
  while (slot->ordered_next != th->at.ordered_cur) pthread_cond_wait(&team->changed, &team->lock);
}

// The end of one iteration of an ordered loop: its turn passes on also when it ran no ordered region.
void ordered_iteration_end(kmp_int32 gtid) {
  Thread* th = self();
  Team* team = th->at.team;
  Dispatch* slot = th->at.dispatch;
  if (!slot || !slot->ordered) return;
  pthread_mutex_lock(&team->lock);
  // An iteration that skipped its ordered region still waits for its turn, because moving
  // ordered_next early would jump over iterations that have not passed theirs.
  if (!th->at.ordered_done) {
    wait_for_turn(th, team, slot);
    slot->ordered_next = th->at.ordered_cur + 1;
    pthread_cond_broadcast(&team->changed);
  }
  pthread_mutex_unlock(&team->lock);
  th->at.ordered_cur++;
  th->at.ordered_done = false;
}

}  // namespace

extern "C" {

// The step type ST is signed even where T is unsigned, so that an unsigned loop can count down.
#define LOOP_ENTRIES(suffix, T, ST)                                                                                 \
  void __kmpc_for_static_init_##suffix(ident_t*, kmp_int32 gtid, kmp_int32 schedule, kmp_int32* plastiter,          \
                                       T* plower, T* pupper, ST* pstride, ST incr, ST chunk) {                      \
    static_init<T, ST>(gtid, schedule, plastiter, plower, pupper, pstride, incr, chunk);                            \
  }                                                                                                                  \
  void __kmpc_dispatch_init_##suffix(ident_t*, kmp_int32 gtid, kmp_int32 schedule, T lb, T ub, ST st, ST chunk) {  \
    dispatch_init<T, ST>(gtid, schedule, lb, ub, st, chunk);                                                        \
  }                                                                                                                  \
  int __kmpc_dispatch_next_##suffix(ident_t*, kmp_int32 gtid, kmp_int32* plastiter, T* plower, T* pupper,           \
                                    ST* pstride) {                                                                   \
    return dispatch_next<T, ST>(gtid, plastiter, plower, pupper, pstride);                                          \
  }                                                                                                                  \
  void __kmpc_dispatch_fini_##suffix(ident_t*, kmp_int32 gtid) { ordered_iteration_end(gtid); }

LOOP_ENTRIES(4, int32_t, int32_t)
LOOP_ENTRIES(4u, uint32_t, int32_t)
LOOP_ENTRIES(8, int64_t, int64_t)
LOOP_ENTRIES(8u, uint64_t, int64_t)

void __kmpc_for_static_fini(ident_t*, kmp_int32) {}

void __kmpc_ordered(ident_t*, kmp_int32 gtid) {
  Thread* th = self();
  Team* team = th->at.team;
  Dispatch* slot = th->at.dispatch;
  if (!slot) return;
  pthread_mutex_lock(&team->lock);
  // The lock is dropped before the region runs; what keeps other iterations out is that
  // ordered_next stays at this one until __kmpc_end_ordered moves it.
  wait_for_turn(th, team, slot);
  pthread_mutex_unlock(&team->lock);
}

void __kmpc_end_ordered(ident_t*, kmp_int32 gtid) {
  Thread* th = self();
  Team* team = th->at.team;
  Dispatch* slot = th->at.dispatch;
  if (!slot) return;
  pthread_mutex_lock(&team->lock);
  slot->ordered_next = th->at.ordered_cur + 1;
  // Tells ordered_iteration_end that the turn has passed on. Without it that function would wait
  // for ordered_next to equal an iteration it has already left behind, and never wake.
  th->at.ordered_done = true;
  pthread_cond_broadcast(&team->changed);
  pthread_mutex_unlock(&team->lock);
}

}  // extern "C"
