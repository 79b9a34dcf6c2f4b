// Computes the temps that are live into and out of each block.

#include "analysis/live_temps.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "il/dominators.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "p2mem/p2mem.h"
#include "tdu/block_order.h"
#include "util/streams.h"

namespace {

// The temps that a block writes, and those that it reads before writing them.
struct BlockEffect {
  bit_set* defs;
  bit_set* uses;
};

// Null for a short-lived temp, which is never live between blocks.
TEMP* tracked(VALUE* value) {
  TEMP* temp = VALUE_As_Temp(value);
  return temp && !temp->short_lived ? temp : nullptr;
}

class EffectFinder {
 public:
  // The effect of the order's index-th block, from its last statement back to its first, in sets from `pool`.
  BlockEffect find(const BlockOrder& order, int index, pool_record& pool) {
    BlockEffect effect{TEMP_Set_New_Sparse(pool), TEMP_Set_New_Sparse(pool)};
    for (int at = order.end(index) - 1; at >= order.begin(index); at--) {
      const STAT* stat = order.stat(at);
      for (VALUE* value : stat->oper->defs())
        if (const TEMP* temp = tracked(value)) TEMP_Set_Add(effect.defs, temp), TEMP_Set_Remove(effect.uses, temp);
      for (VALUE* value : stat->oper->uses())
        if (const TEMP* temp = tracked(value); temp && !merges_nothing(stat->oper, temp))
          TEMP_Set_Add(effect.uses, temp);
    }
    return effect;
  }

 private:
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

  std::vector<int> defining_blocks_;  // by temp number, the blocks that define it; empty until counted
};

void show_temps(const BBLOCK* block, const char* role, const bit_set* temps) {
  fprintf(info_output_file, "BBLOCK %d: %s ", block->number, role);
  BITSET_Print(temps, info_output_file);
  fputc('\n', info_output_file);
}

// Each block's live-out set is the union of its successors' live-in sets, and its live-in set what it reads first
// together with what is live out and it does not write. Blocks are visited from the last in depth-first order to the
// first, so that most successors are settled before their predecessors, until a pass changes nothing.
void settle_live_sets(const std::vector<BlockEffect>& effects, pool_record& pool) {
  bit_set* out = TEMP_Set_New_Sparse(pool);
  for (bool changed = true; changed;) {
    changed = false;
    for (BBLOCK* block : dfo_bblocks_reversed()) {
      BITSET_Clear(out);
      for (const BBLOCK* succ : block->succs) BITSET_Unite(out, succ->live_temps_in);
      if (BITSET_Equal(out, block->live_temps_out)) continue;
      const BlockEffect& effect = effects[block->number];
      BITSET_Assign(block->live_temps_out, out);
      BITSET_Assign(block->live_temps_in, out);
      BITSET_Subtract(block->live_temps_in, effect.defs);
      BITSET_Unite(block->live_temps_in, effect.uses);
      changed = true;
    }
  }
}

}  // namespace

void LT_Compute() {
  require_phase_info(INFO_DFO_Compute);
  pool_rewind(TEMP_live_set_pool);
  // Gathered once for the walks of the short-lived temps too, as renaming temps moves no statement. The finder is
  // made after the renaming, which may drop temps.
  const BlockOrder order;
  if (LT_short_lived_mode) LT_Reuse_Short_Lived_Temps(order);

  scoped_pool scratch;
  EffectFinder finder;
  std::vector<BlockEffect> effects(BBLOCK_Count());
  for (int index = 0; index < order.blocks(); index++) {
    BBLOCK* block = order.block(index);
    const BlockEffect effect = effects[block->number] = finder.find(order, index, scratch);
    if (P2OPT_lt_show_def_use_temp) {
      show_temps(block, "Def", effect.defs);
      show_temps(block, "Use", effect.uses);
    }
    // A block is crossed by few of the routine's temps.
    block->live_temps_in = BITSET_Copy(effect.uses, TEMP_live_set_pool);
    block->live_temps_out = TEMP_Set_New_Sparse(TEMP_live_set_pool);
  }
  settle_live_sets(effects, scratch);
}

namespace {

void close_gap(bit_set* set, int number) {
  std::vector<int> moved;
  for (int member = BITSET_Next_In_Range(set, number); member != BITSET_NONE; member = BITSET_Next_In_Range(set, member + 1))
    moved.push_back(member);
  for (int member : moved) BITSET_Remove(set, member);
  for (int member : moved)
    if (member > number) BITSET_Add(set, member - 1);
}

}  // namespace

void LT_Close_Temp_Gap(int number) {
  // A block made by splitting another may share its set: each set moves once.
  std::unordered_set<bit_set*> moved;
  for (BBLOCK* block : BBLOCK_table)
    for (bit_set* set : {block->live_temps_in, block->live_temps_out})
      if (set && moved.insert(set).second) close_gap(set, number);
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

bit_set* STAT_Live_Temps_Before_Impl(bit_set* result, const STAT* stat) {
  return STAT_Live_Temps_Walk(result, stat->prev, stat->bblock, stat->bblock->live_temps_out);
}

bit_set* STAT_Live_Temps_After_Impl(bit_set* result, const STAT* stat) {
  return STAT_Live_Temps_Walk(result, stat, stat->bblock, stat->bblock->live_temps_out);
}
