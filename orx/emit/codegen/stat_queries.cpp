/*
 * Finds the statements control reaches next, looking through empty blocks by way of first
 * successors, and gathers entry or successor statements into lists.
 */
#include "codegen/stat_queries.h"

const BBLOCK* BBLOCK_First_Filled_From(const BBLOCK* block) {
  // Empty blocks can form a ring, so the walk stops after as many steps as there are blocks.
  for (int steps = BBLOCK_Count(); block && steps > 0; --steps, block = BBLOCK_First_Succ(block))
    if (block->first_stat) return block;
  return nullptr;
}

STAT* BBLOCK_First_Stat_From(const BBLOCK* block) {
  const BBLOCK* filled = BBLOCK_First_Filled_From(block);
  return filled ? filled->first_stat : nullptr;
}

std::vector<STAT*> CG_Collect_Entry_Stats() {
  std::vector<STAT*> stats;
  for (const BBLOCK* block : entry_bblocks) stats.push_back(block->first_stat);
  return stats;
}

std::vector<STAT*> STAT_Collect_Successors(const STAT* stat) {
  std::vector<STAT*> stats;
  STAT_For_Each_Successor(stat, [&](STAT* succ) { stats.push_back(succ); });
  return stats;
}
