/*
 * Tests whether values survive between statements, and gives the peepholes their data-flow setup
 * and copy rewrite. The path queries share one backward walk over predecessor blocks, while the
 * range queries scan forward within one block. The single-use test reads the def-use records, so
 * these must be built first.
 */
#include "p2peephole/peephole.h"

#include <unordered_set>
#include <vector>

#include "optimize_phases.h"

namespace {

// Walks all paths backwards from `last`, which is null in an empty block or at a block's start.
bool holds_after(const STAT* from, const BBLOCK* block, const STAT* last, const VALUE* value) {
  if (VALUE_Changes_Unseen(value)) return false;
  std::vector<std::pair<const BBLOCK*, const STAT*>> work = {{block, last}};
  // The starting block is not entered here, so a loop can lead back to it once, now from its last
  // statement, which catches writes below the original start.
  std::unordered_set<const BBLOCK*> seen;
  while (!work.empty()) {
    auto [at, stat] = work.back();
    work.pop_back();
    // The walk stops at `from` before looking at its definitions, so a value that `from` itself
    // writes can still hold.
    for (; stat && stat != from; stat = stat->prev)
      if (OPER_Is_Entry(stat->oper) || stat->oper->defs().contains(value)) return false;
    if (stat) continue;
    for (const BBLOCK* pred : at->preds)
      if (seen.insert(pred).second) work.push_back({pred, pred->last_stat});
  }
  return true;
}

}  // namespace

bool PEEPHOLE_Value_Holds(const STAT* from, const STAT* to, const VALUE* value) {
  return holds_after(from, to->bblock, to->prev, value);
}

bool PEEPHOLE_Value_Holds_To_End(const STAT* from, const BBLOCK* block, const VALUE* value) {
  return holds_after(from, block, block->last_stat, value);
}

void PEEPHOLE_Require_Data_Flow() {
  require_phase_info(INFO_LT_Compute);
  require_def_use_chains();
}

bool STAT_Defs_Single_Use(const STAT* stat) {
  return std::all_of(stat->tdefs.begin(), stat->tdefs.end(),
                     [](const TDEF* def) { return def->reached_uses.size() <= 1; });
}

bool PEEPHOLE_Defined_Between(const STAT* first, const STAT* last, const VALUE* value) {
  // `last` must lie below `first`, as nothing else ends the scan.
  for (const STAT* stat = first->next; stat != last; stat = stat->next)
    if (stat->oper->defs().contains(value)) return true;
  return false;
}

bool PEEPHOLE_Used_Between(const STAT* first, const STAT* last, const VALUE* value) {
  for (const STAT* stat = first->next; stat != last; stat = stat->next)
    if (stat->oper->uses().contains(value)) return true;
  return false;
}

void PEEPHOLE_Make_Copy(STAT* stat, VALUE* source) {
  STAT_Replace_Oper(stat, IL_New_Assign_Like(stat->oper->dest(), source, stat));
}
