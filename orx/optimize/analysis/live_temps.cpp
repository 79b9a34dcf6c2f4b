// Computes the temps that are live into and out of each block.

#include "analysis/live_temps.h"

#include <algorithm>

#include "il/dominators.h"
#include "optimize_phases.h"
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
  EffectFinder() : last_def_(TEMP_Count()) {}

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
  bool merges_nothing(const OPER* op, const TEMP* temp) {
    if (!temp->vector_reg || !OPER_Is_Vector(op) || !op->has(OPER_PROP_UPDATES_DEST) || op->dest() != temp)
      return false;
    int reads = 0;
    for (const VALUE* value : op->uses()) reads += value == temp;
    if (reads > 1) return false;
    if (op->has(SLOT_mask) && !OPER_Is_Masked(op)) return true;
    return P2OPT_lt_remove_vector_read_written_from_live_in && defining_blocks()[temp->number] == 1;
  }

  // Counted over the whole routine when first asked: few routines have vector reads of this kind.
  const std::vector<int>& defining_blocks() {
    if (!defining_blocks_.empty()) return defining_blocks_;
    defining_blocks_.resize(TEMP_Count());
    std::vector<const BBLOCK*> last_def(TEMP_Count());
    for (const STAT* stat : routine_stats())
      for (VALUE* value : stat->oper->defs())
        if (const TEMP* temp = tracked(value);
            temp && std::exchange(last_def[temp->number], stat->bblock) != stat->bblock)
          ++defining_blocks_[temp->number];
    return defining_blocks_;
  }

  std::vector<const BBLOCK*> last_def_;
  std::vector<int> defining_blocks_;  // by temp number, the blocks that define it; empty until counted
};

void show_temps(const BBLOCK* block, const char* role, Span<TEMP* const> temps) {
  bit_set* set = TEMP_Set_New_Empty(TEMP_temp_set_pool);
  for (const TEMP* temp : temps) TEMP_Set_Add(set, temp);
  fprintf(info_output_file, "BBLOCK %d: %s ", block->number, role);
  BITSET_Print(set, info_output_file);
  fputc('\n', info_output_file);
  pool_release(TEMP_temp_set_pool);
}

// Each temp is settled on its own: from the blocks that read it first, back through predecessors until a block that
// defines it. The work is the size of the temp's live range, where sweeping whole sets over every block would cost
// the routine's temps once per block. Only blocks in depth-first order take part, as only those are reached.
class LiveRangeWalk {
 public:
  explicit LiveRangeWalk(const BlockEffects& effects)
      : defined_by_(BBLOCK_Count()),
        live_in_(BBLOCK_Count()),
        preds_(BBLOCK_Count()),
        use_blocks_(TEMP_Count()),
        def_blocks_(TEMP_Count()) {
    std::vector<char> in_order(BBLOCK_Count());
    for (const BBLOCK* block : dfo_bblocks_reversed()) in_order[block->number] = true;
    // Predecessors as the successor lists say, since each block's live-out set is the union over its successors. Those
    // out of order are left out here, once, rather than passed over on every temp's walk.
    for (const BBLOCK* block : BBLOCK_table)
      if (in_order[block->number])
        for (const BBLOCK* succ : block->succs) preds_.add(succ->number, block);
    for (const BBLOCK* block : BBLOCK_table) {
      for (const TEMP* temp : effects.uses[block->number]) use_blocks_.add(temp->number, block);
      for (const TEMP* temp : effects.defs[block->number]) def_blocks_.add(temp->number, block);
    }
    preds_.group();
    use_blocks_.group();
    def_blocks_.group();
  }

  // By number, so that the temps that no block reads before writing are passed over without their records.
  void mark_all() {
    for (int number = 0; number < TEMP_Count(); number++)
      if (const TEMP* temp = temp_table[number]; temp && !use_blocks_[number].empty()) mark(temp);
  }

 private:
  void mark(const TEMP* temp) {
    const Span<const BBLOCK* const> use_blocks = use_blocks_[temp->number];
    for (const BBLOCK* block : def_blocks_[temp->number]) defined_by_[block->number] = temp;
    for (const BBLOCK* block : use_blocks) reach(temp, block);
    while (!work_.empty()) {
      const BBLOCK* block = work_.back();
      work_.pop_back();
      for (const BBLOCK* pred : preds_[block->number]) {
        TEMP_Set_Add(pred->live_temps_out, temp);
        if (defined_by_[pred->number] != temp) reach(temp, pred);
      }
    }
  }

  void reach(const TEMP* temp, const BBLOCK* block) {
    if (std::exchange(live_in_[block->number], temp) == temp) return;
    TEMP_Set_Add(block->live_temps_in, temp);
    work_.push_back(block);
  }

  std::vector<const TEMP*> defined_by_;  // the last temp whose walk found a definition in the block
  std::vector<const TEMP*> live_in_;     // the last temp whose walk found the block live on entry
  GroupedLists<const BBLOCK*> preds_;
  GroupedLists<const BBLOCK*> use_blocks_, def_blocks_;
  std::vector<const BBLOCK*> work_;
};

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
    // A block is crossed by few of the routine's temps.
    block->live_temps_in = TEMP_Set_New_Sparse(TEMP_live_set_pool);
    block->live_temps_out = TEMP_Set_New_Sparse(TEMP_live_set_pool);
  }
  LiveRangeWalk walk(effects);
  walk.mark_all();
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
