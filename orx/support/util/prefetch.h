// Asks for memory a few steps before a walk reads it.
//
// A walk over a long routine's statements, records or temps reaches each through a pointer, and they lie scattered
// over more memory than the caches hold: without help the walk waits for memory at every step, one miss after the
// other. When the walk knows its next steps, asking for them early has those misses overlap.
#pragma once

#include <cstddef>

inline void prefetch(const void* address) { __builtin_prefetch(address, 0); }
inline void prefetch_for_write(const void* address) { __builtin_prefetch(address, 1); }

// What the caches hold for one process here, as far as a walk can count on it.
constexpr size_t CACHE_BYTES = size_t(4) << 20;

// Whether `count` records of about `bytes` each, with what they lead to, outgrow the caches. Only then does asking
// ahead pay for its work: a walk over what the caches hold finds it there.
constexpr bool outgrows_caches(size_t count, size_t bytes) { return count * bytes > CACHE_BYTES; }

// Steps far enough apart that a miss of one stage is over when the next stage, or the walk, reads what it brought.
constexpr int PREFETCH_STEPS = 6;
// The same for a walk that does little more at each step than look at a record or two.
constexpr int PREFETCH_SHORT_STEPS = 24;

// For step `at` of a walk of `count` steps, each of the stages asks for the memory of a step ahead: the last stage for
// the next steps, each earlier one for steps further off. So a stage may read what the stage after it asked for, which
// is how a chain of records (statement, operation, operand) arrives link by link.
//
// A walk whose steps take only a few instructions each goes further ahead, `steps` apart.
template <int steps = PREFETCH_STEPS, class... Stages>
void prefetch_ahead(int at, int count, const Stages&... stages) {
  int ahead = at + steps * int(sizeof...(Stages));
  ((ahead < count ? void(stages(ahead)) : void(), ahead -= steps), ...);
}

// Calls `body(i)` for each i from 0 to count - 1, in order, with the stages ahead of it when `ask` holds.
template <int steps = PREFETCH_STEPS, class Body, class... Stages>
void walk_ahead(bool ask, int count, const Body& body, const Stages&... stages) {
  if (!ask) {
    for (int at = 0; at < count; at++) body(at);
    return;
  }
  for (int at = 0; at < count; at++) {
    prefetch_ahead<steps>(at, count, stages...);
    body(at);
  }
}
