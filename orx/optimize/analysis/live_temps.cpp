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
#include "util/grouped_lists.h"
#include "util/streams.h"

namespace {

// Lists rather than sets: a block touches few of the routine's temps.
struct BlockEffect {
  std::vector<TEMP*> defs;
  std::vector<TEMP*> uses;  // read before any definition in the block
};

// Null for a short-lived temp, which is never live between blocks.
TEMP* tracked(VALUE* value) {
  TEMP* temp = VALUE_As_Temp(value);
  return temp && !temp->short_lived ? temp : nullptr;
}

class EffectFinder {
 public:
  EffectFinder() : last_def_(TEMP_Count()) {}

  // Overwrites `effect` with that of the order's index-th block, whose statements the walk reaches from `at` on.
  void find(const BlockOrder& order, int index, int& at, BlockEffect& effect) {
    const BBLOCK* block = order.block(index);
    effect.defs.clear();
    effect.uses.clear();
    for (; at < order.end(index); at++) {
      order.ask_ahead(at, false);
      const STAT* stat = order.stat(at);
      for (VALUE* value : stat->oper->uses())
        if (TEMP* temp = tracked(value); temp && last_def_[temp->number] != block && !merges_nothing(stat->oper, temp))
          effect.uses.push_back(temp);
      for (VALUE* value : stat->oper->defs())
        if (TEMP* temp = tracked(value); temp && note_def(temp, block)) effect.defs.push_back(temp);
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
  LiveRangeWalk()
      : blocks_(BBLOCK_Count()), preds_(BBLOCK_Count()), use_blocks_(TEMP_Count()), def_blocks_(TEMP_Count()) {
    // Predecessors as the successor lists say, since each block's live-out set is the union over its successors. Those
    // out of order are left out here, once, rather than passed over on every temp's walk. A block is in the order
    // when it has a depth-first number: both orderings number exactly the blocks that they link, and a block added
    // since has none. That spares following the order's links from block to block, which on a long routine costs a
    // miss at nearly every step; the table is read in the order of the records.
    for (const BBLOCK* block : BBLOCK_table)
      if (block->dfo_number >= 0)
        for (const BBLOCK* succ : block->succs) preds_.add(succ->number, block->number);
    preds_.group();
  }

  // Blocks in the order of their numbers, so that each temp's lists are too, once their sets are made.
  void add(BBLOCK* block, const BlockEffect& effect) {
    // The block's sets are kept here too: their members are written a word at a time, in the order of the temps, so
    // for most words the walk would otherwise read a block's record that has left the caches.
    BlockState& state = blocks_[block->number];
    state = BlockState{};
    state.block = block;
    state.in_set = block->live_temps_in;
    state.out_set = block->live_temps_out;
    for (const TEMP* temp : effect.uses) use_blocks_.add(temp->number, block->number);
    for (const TEMP* temp : effect.defs) def_blocks_.add(temp->number, block->number);
  }

  // By number, so that the temps that no block reads before writing are passed over, and the walks of the others
  // read no temp's record.
  void mark_all() {
    use_blocks_.group();
    def_blocks_.group();
    for (int number = 0; number < TEMP_Count(); number++)
      if (temp_table[number] && !use_blocks_[number].empty()) mark(number);
    for (const BlockState& state : blocks_) {
      if (!state.block) continue;
      state.in.write_to(state.in_set);
      state.out.write_to(state.out_set);
    }
  }

 private:
  // A block's sets take their members in ascending order, one temp's walk after another's, so the bits of one word
  // are gathered here and written once the walks have moved past it: they stay in this array, off the blocks and
  // their sets.
  struct GatheredWord {
    int word = BITSET_NONE;
    bit_set::word_type bits = 0;

    void add(int temp, bit_set* const& set) {
      const int word_of_temp = temp / bit_set::WORD_BITS;
      if (word_of_temp != word) {
        write_to(set);
        *this = {word_of_temp};
      }
      bits |= bit_set::word_type(1) << (temp % bit_set::WORD_BITS);
    }
    void write_to(bit_set* set) const { BITSET_Add_Word(set, word, bits); }
  };

  // By block number, with the facts that the walks need, so that they pass over the blocks themselves.
  struct BlockState {
    BBLOCK* block = nullptr;
    bit_set* in_set = nullptr;
    bit_set* out_set = nullptr;
    int defined_by = -1;  // the number of the last temp whose walk found a definition in the block
    int live_in = -1;     // the number of the last temp whose walk found the block live on entry
    GatheredWord in, out;
  };

  void mark(int temp) {
    for (const int block : def_blocks_[temp]) blocks_[block].defined_by = temp;
    for (const int block : use_blocks_[temp]) reach(temp, blocks_[block]);
    while (!work_.empty()) {
      const int block = work_.back();
      work_.pop_back();
      for (const int pred : preds_[block]) {
        BlockState& state = blocks_[pred];
        state.out.add(temp, state.out_set);
        if (state.defined_by != temp) reach(temp, state);
      }
    }
  }

  void reach(int temp, BlockState& state) {
    if (std::exchange(state.live_in, temp) == temp) return;
    state.in.add(temp, state.in_set);
    work_.push_back(int(&state - blocks_.data()));
  }

  std::vector<BlockState> blocks_;
  GroupedLists<int> preds_;
  GroupedLists<int> use_blocks_, def_blocks_;
  std::vector<int> work_;
};

}  // namespace

void LT_Compute() {
  require_phase_info(INFO_DFO_Compute);
  pool_rewind(TEMP_live_set_pool);
  // Gathered once for the walks of the short-lived temps too, as renaming temps moves no statement. The finder and
  // the walk below are sized after the renaming, which may drop temps.
  const BlockOrder order;
  if (LT_short_lived_mode) LT_Reuse_Short_Lived_Temps(order);

  EffectFinder finder;
  BlockEffect effect;
  LiveRangeWalk walk;
  for (int index = 0, at = 0; index < order.blocks(); index++) {
    BBLOCK* block = order.block(index);
    finder.find(order, index, at, effect);
    if (P2OPT_lt_show_def_use_temp) {
      show_temps(block, "Def", effect.defs);
      show_temps(block, "Use", effect.uses);
    }
    // A block is crossed by few of the routine's temps.
    block->live_temps_in = TEMP_Set_New_Sparse(TEMP_live_set_pool);
    block->live_temps_out = TEMP_Set_New_Sparse(TEMP_live_set_pool);
    walk.add(block, effect);
  }
  walk.mark_all();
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
