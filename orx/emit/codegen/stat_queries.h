// The flow graph seen statement by statement.
#pragma once

#include <vector>

#include "analysis/live_temps.h"
#include "il/dominators.h"
#include "il/flow_graph.h"

inline int CG_Count_Entry_Blocks() { return LIST_Length(entry_bblocks); }
std::vector<STAT*> CG_Collect_Entry_Stats();

inline int STAT_Successor_Count(const STAT* stat) { return stat->next ? 1 : LIST_Length(stat->bblock->succs); }

// Looks through empty blocks. Null where those lead nowhere, or round in a circle.
STAT* BBLOCK_First_Stat_From(const BBLOCK* block);
// The block of that statement, found without reading it.
const BBLOCK* BBLOCK_First_Filled_From(const BBLOCK* block);
// The same for each successor.
std::vector<STAT*> STAT_Collect_Successors(const STAT* stat);
// Calls `visit` with each of them in turn, for a walk that needs no list.
template <class Visit>
void STAT_For_Each_Successor(const STAT* stat, Visit&& visit) {
  if (stat->next) return visit(stat->next);
  for (const BBLOCK* succ : stat->bblock->succs) visit(BBLOCK_First_Stat_From(succ));
}

// The temps live just before and just after the statement: its block's live-out set carried back over the statements
// below it. They overwrite `set` and return it, and need INFO_LT_Compute.
inline bit_set* STAT_Live_Temps_Before(bit_set* set, const STAT* stat) {
  return STAT_Live_Temps_Before_Impl(set, stat);
}
inline bit_set* STAT_Live_Temps_After(bit_set* set, const STAT* stat) { return STAT_Live_Temps_After_Impl(set, stat); }

// In one block, `b` comes after `a`; else `a`'s block dominates `b`'s. Needs the dominators.
inline bool STAT_Strictly_Dominates(const STAT* a, const STAT* b) { return DOM_Stat_Strictly_Dominates(a, b); }
