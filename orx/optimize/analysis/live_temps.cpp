// Computes the temps that are live into and out of each block.

#include "analysis/live_temps.h"

#include <algorithm>

#include "il/dominators.h"
#include "il/phase.h"
#include "option/settings.h"
#include "p2mem/p2mem.h"
#include "util/grouped_lists.h"
#include "util/streams.h"

namespace {

// Lists rather than sets, by block number: a block touches few of the routine's temps.
struct BlockEffects {
  explicit BlockEffects(int blocks) : defs(blocks), uses(blocks) {}
  GroupedLists<TEMP*> defs;
  GroupedLists<TEMP*> uses;  // read before any definition in the block
};

// Null for a short-lived temp, which is never live between blocks.
TEMP* tracked(VALUE* value) {
  TEMP* temp = VALUE_As_Temp(value);
  return temp && !temp->short_lived ? temp : nullptr;
}

class EffectFinder {
 public:
  EffectFinder() : last_def_(TEMP_Count()), defining_blocks_(TEMP_Count()) {
    for (const STAT* stat : routine_stats())
      for (VALUE* value : stat->oper->defs())
        if (const TEMP* temp = tracked(value)) defining_blocks_[temp->number] += note_def(temp, stat->bblock);
    last_def_.assign(TEMP_Count(), nullptr);
  }

  void add_effect(const BBLOCK* block, BlockEffects& effects) {
    for (const STAT* stat : block->stats()) {
      for (VALUE* value : stat->oper->uses())
        if (TEMP* temp = tracked(value); temp && last_def_[temp->number] != block && !merges_nothing(stat->oper, temp))
          effects.uses.add(block->number, temp);
      for (VALUE* value : stat->oper->defs())
        if (TEMP* temp = tracked(value); temp && note_def(temp, block)) effects.defs.add(block->number, temp);
    }
  }

 private:
  // Tells whether it is the block's first definition of the temp.
  bool note_def(const TEMP* temp, const BBLOCK* block) {
    return std::exchange(last_def_[temp->number], block) != block;
  }

  // A vector operation reads its destination only for the elements that it leaves alone. Without a mask there are
  // none, and if no other block defines the temp they hold nothing that anyone put there.
  bool merges_nothing(const OPER* op, const TEMP* temp) const {
    if (!temp->vector_reg || !OPER_Is_Vector(op) || !op->has(OPER_PROP_UPDATES_DEST) || op->dest() != temp)
      return false;
    int reads = 0;
    for (const VALUE* value : op->uses()) reads += value == temp;
    if (reads > 1) return false;
    if (op->has(SLOT_mask) && !OPER_Is_Masked(op)) return true;
    return P2OPT_lt_remove_vector_read_written_from_live_in && defining_blocks_[temp->number] == 1;
  }

  std::vector<const BBLOCK*> last_def_;
  std::vector<int> defining_blocks_;
};

void show_temps(const BBLOCK* block, const char* role, Span<TEMP* const> temps) {
  bit_set* set = TEMP_Set_New_Empty(TEMP_temp_set_pool);
  for (const TEMP* temp : temps) TEMP_Set_Add(set, temp);
  fprintf(info_output_file, "BBLOCK %d: %s ", block->number, role);
  BITSET_Print(set, info_output_file);
  fputc('\n', info_output_file);
  pool_release(TEMP_temp_set_pool);
}

void carry_to_start(BBLOCK* block, const BlockEffects& effects) {
  BITSET_Assign(block->live_temps_in, block->live_temps_out);
  for (const TEMP* temp : effects.defs[block->number]) TEMP_Set_Remove(block->live_temps_in, temp);
  for (const TEMP* temp : effects.uses[block->number]) TEMP_Set_Add(block->live_temps_in, temp);
}

void iterate_to_fixed_point(const BlockEffects& effects) {
  std::vector<bool> stale(BBLOCK_Count(), true);
  for (bool changed = true; std::exchange(changed, false);) {
    for (BBLOCK* block : dfo_bblocks_reversed()) {
      if (!stale[block->number]) continue;
      stale[block->number] = false;
      bool grew = false;
      for (const BBLOCK* succ : block->succs) grew |= BITSET_Unite(block->live_temps_out, succ->live_temps_in);
      if (!grew) continue;
      carry_to_start(block, effects);
      for (const BBLOCK* pred : block->preds) stale[pred->number] = true;
      changed = true;
    }
  }
}

}  // namespace

void LT_Compute() {
  require_phase_info(INFO_DFO_Compute);
  pool_rewind(TEMP_live_set_pool);
  if (LT_short_lived_mode) LT_Reuse_Short_Lived_Temps();

  EffectFinder finder;
  BlockEffects effects(BBLOCK_Count());
  for (BBLOCK* block : BBLOCK_table) finder.add_effect(block, effects);
  effects.defs.group();
  effects.uses.group();
  for (BBLOCK* block : BBLOCK_table) {
    if (P2OPT_lt_show_def_use_temp) {
      show_temps(block, "Def", effects.defs[block->number]);
      show_temps(block, "Use", effects.uses[block->number]);
    }
    block->live_temps_in = TEMP_Set_New_Empty(TEMP_live_set_pool);
    block->live_temps_out = TEMP_Set_New_Empty(TEMP_live_set_pool);
    for (const TEMP* temp : effects.uses[block->number]) TEMP_Set_Add(block->live_temps_in, temp);
  }
  iterate_to_fixed_point(effects);
}

void STAT_Live_Temps_Step_Back(bit_set* live, const STAT* stat) {
  for (const VALUE* value : stat->oper->defs())
    if (const TEMP* temp = VALUE_As_Temp(value)) TEMP_Set_Remove(live, temp);
  for (const VALUE* value : stat->oper->uses())
    if (const TEMP* temp = VALUE_As_Temp(value)) TEMP_Set_Add(live, temp);
}

bit_set* STAT_Live_Temps_Walk(bit_set* result, const STAT* stop, const BBLOCK* block, const bit_set* live_out) {
  BITSET_Assign(result, live_out);
  for (const STAT* stat = block->last_stat; stat != stop; stat = stat->prev) STAT_Live_Temps_Step_Back(result, stat);
  return result;
}

bit_set* STAT_Live_Temps_Before(bit_set* result, const STAT* stat) {
  return STAT_Live_Temps_Walk(result, stat->prev, stat->bblock, stat->bblock->live_temps_out);
}

bit_set* STAT_Live_Temps_After(bit_set* result, const STAT* stat) {
  return STAT_Live_Temps_Walk(result, stat, stat->bblock, stat->bblock->live_temps_out);
}
