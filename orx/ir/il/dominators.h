// Questions about the order of blocks and statements. Each needs the analysis named with it (see phase.h); the answers
// are the sets that the analysis stored on the blocks, over the blocks as they stood then. A block made since has no
// sets: it dominates and post-dominates only itself and reaches nothing.
#pragma once

#include "il/flow_graph.h"

// DFO_Compute: the reachable blocks in reverse post-order. It also gives each loop header a single entering block that
// falls through, so it may add blocks.
inline BBLOCK* DFO_first = nullptr;
inline BBLOCK* DFO_last = nullptr;
inline bool DFO_has_loop = false;

inline auto dfo_bblocks() { return LinkWalk<BBLOCK, &BBLOCK::dfo_next>(DFO_first); }
inline auto dfo_bblocks_reversed() { return LinkWalk<BBLOCK, &BBLOCK::dfo_prev>(DFO_last); }

namespace dominator_sets {
// Whether `member`'s set was stored with `set` and `member` is in `set` (as the block's own set `set_of(of)`).
inline bool holds(const BBLOCK* of, const BBLOCK* member, bit_set* BBLOCK::*set) {
  if (!(of->*set)) return of == member && set != &BBLOCK::reachable;
  return member->*set && BITSET_Member(of->*set, member->number);
}
}  // namespace dominator_sets

// DOM_Compute: every path to `b` passes `a`.
inline bool DOM_Dominates(const BBLOCK* a, const BBLOCK* b) { return dominator_sets::holds(b, a, &BBLOCK::dominators); }
inline bool DOM_Strictly_Dominates(const BBLOCK* a, const BBLOCK* b) { return a != b && DOM_Dominates(a, b); }
inline bool DOM_Stat_Dominates(const STAT* a, const STAT* b) {
  return a->bblock == b->bblock ? STAT_Is_At_Or_After(a, b) : DOM_Dominates(a->bblock, b->bblock);
}
inline bool DOM_Stat_Strictly_Dominates(const STAT* a, const STAT* b) {
  return a->bblock == b->bblock ? a != b && STAT_Is_At_Or_After(a, b) : DOM_Dominates(a->bblock, b->bblock);
}

// DOM_Reverse_Dominate_Compute: every path from `b` passes `a`. A block with back edges only counts as an exit.
inline bool DOM_Post_Dominates(const BBLOCK* a, const BBLOCK* b) {
  return dominator_sets::holds(b, a, &BBLOCK::rev_dominators);
}
inline bool DOM_Strictly_Post_Dominates(const BBLOCK* a, const BBLOCK* b) { return a != b && DOM_Post_Dominates(a, b); }
inline bool DOM_Stat_Post_Dominates(const STAT* a, const STAT* b) {
  return a->bblock == b->bblock ? STAT_Is_At_Or_After(b, a) : DOM_Post_Dominates(a->bblock, b->bblock);
}
inline bool DOM_Stat_Strictly_Post_Dominates(const STAT* a, const STAT* b) {
  return a->bblock == b->bblock ? a != b && STAT_Is_At_Or_After(b, a) : DOM_Post_Dominates(a->bblock, b->bblock);
}

// Some path leads from `a` to `b`: without a back edge after DOM_Reachable_Compute, by any edge after
// DOM_All_Reachable_Compute. Within one block only the order of the statements counts.
inline bool DOM_Reaches(const BBLOCK* a, const BBLOCK* b) { return dominator_sets::holds(a, b, &BBLOCK::reachable); }
inline bool DOM_Strictly_Reaches(const BBLOCK* a, const BBLOCK* b) { return a != b && DOM_Reaches(a, b); }
inline bool DOM_Stat_Reaches(const STAT* a, const STAT* b) {
  return a->bblock == b->bblock ? STAT_Is_At_Or_After(a, b) : DOM_Reaches(a->bblock, b->bblock);
}
inline bool DOM_Stat_Strictly_Reaches(const STAT* a, const STAT* b) {
  return a->bblock == b->bblock ? a != b && STAT_Is_At_Or_After(a, b) : DOM_Reaches(a->bblock, b->bblock);
}
