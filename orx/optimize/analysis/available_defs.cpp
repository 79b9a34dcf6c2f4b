// Computes the definitions that are available at the start of each block.
//
// Whether one definition is available never depends on whether another is: its bit at the end of a block comes from
// its bit at the start and the block's statements alone, and paths meet bit by bit. So a reader that asks about a few
// definitions has those followed alone, numbered compactly, and the sets cost the blocks times those definitions
// rather than times every definition of the routine.

#include "analysis/available_defs.h"

#include <algorithm>
#include <vector>

#include "const/value.h"
#include "il/dominators.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "p2mem/p2mem.h"
#include "tdu/block_order.h"
#include "util/fatal.h"
#include "util/grouped_lists.h"
#include "util/scoped_value.h"
#include "util/small_vector.h"

namespace {

constexpr int NOT_FOLLOWED = -1;

// The definitions that the sets follow, and the bit of each, kept while the info is valid.
struct Followed {
  const std::vector<const STAT*>* wanted = nullptr;  // while RTC_Require_For computes; otherwise all are followed
  bool all = true;                                   // then a definition's bit is its number
  std::vector<int> bit_of;                           // by TDEF number, otherwise
  int size = 0;

  int bit(const TDEF* tdef) const {
    if (all) return tdef->number;
    return tdef->number < int(bit_of.size()) ? bit_of[tdef->number] : NOT_FOLLOWED;
  }

  // The dump prints rtc_in as definitions by number, so it always has them all.
  void number() {
    all = !wanted || DGOPT_show_rtc_in;
    bit_of.clear();
    size = TDEF_table.size();
    if (all) return;
    bit_of.assign(size, NOT_FOLLOWED);
    for (const STAT* stat : *wanted)
      for (const TDEF* tdef : stat->tdefs) bit_of[tdef->number] = 0;
    size = 0;
    for (int& bit : bit_of)
      if (bit != NOT_FOLLOWED) bit = size++;
  }
} followed;

void remove_followed(bit_set* set, LIST<TDEF*> tdefs) {
  for (const TDEF* tdef : tdefs)
    if (const int bit = followed.bit(tdef); bit != NOT_FOLLOWED) BITSET_Remove(set, bit);
}

// The followed definitions that a write of a temp ends: its own and those of the statements that read it. They are
// found from the followed definitions, each of which names its temp and its statement's operands: from the written
// temps, the walk would go through the lists of all their definitions and all the definitions that read them, link by
// link, on a long routine for every temp that any block writes. A temp that ends many has them as a set, which takes
// them away a word at a time.
class Kills {
 public:
  explicit Kills(int size) : ended_(ended_by_temp()), sets_(TEMP_Count()) {
    for (int temp = 0; temp < TEMP_Count(); temp++) {
      const Span<const int> bits = ended_[temp];
      if (bits.size() <= size / bit_set::WORD_BITS) continue;
      sets_[temp] = BITSET_New_Empty(size, TDEF_temp_set_pool);
      for (const int bit : bits) BITSET_Add(sets_[temp], bit);
    }
  }

  bool end_nothing(const TEMP* temp) const { return ended_[temp->number].empty(); }
  bool end_nothing(int temp) const { return ended_[temp].empty(); }

  void remove_from(bit_set* out, const TEMP* temp) const {
    if (const bit_set* set = sets_[temp->number]) {
      BITSET_Subtract(out, set);
      return;
    }
    for (const int bit : ended_[temp->number]) BITSET_Remove(out, bit);
  }

 private:
  static GroupedLists<int> ended_by_temp() {
    GroupedLists<int> ended(TEMP_Count());
    auto add = [&](const TDEF* tdef) {
      const int bit = followed.bit(tdef);
      if (bit == NOT_FOLLOWED) return;
      if (const TEMP* temp = VALUE_As_Temp(tdef->value())) ended.add(temp->number, bit);
      for (const VALUE* operand : tdef->stat->oper->uses())
        if (const TEMP* temp = VALUE_As_Temp(operand)) ended.add(temp->number, bit);
    };
    if (followed.all) {
      for (const TDEF* tdef : TDEF_table) add(tdef);
    } else {
      for (const STAT* stat : *followed.wanted)
        for (const TDEF* tdef : stat->tdefs) add(tdef);
    }
    ended.group();
    return ended;
  }

  GroupedLists<int> ended_;     // the bits, by temp number
  std::vector<bit_set*> sets_;  // by temp number, for those that end many
};

// Lists rather than sets: a block touches few of the routine's temps.
struct BlockEffect {
  static constexpr int USUAL_SIZE = 4;
  SmallVector<const TEMP*, USUAL_SIZE> written;  // those whose write ends a followed definition
  SmallVector<int, USUAL_SIZE> generated;        // the bits of its own followed definitions that still hold at its end

  // Most blocks write none of the temps: what holds at the end of such a block is what holds at its start.
  bool is_empty() const { return written.empty() && generated.empty(); }
};

// The statements that write a temp whose write ends a followed definition, by block number. Every followed
// definition's temp and operands are such temps, so a block's effect comes from these statements alone; found from the
// temps' lists of definitions, they spare a walk over every statement and record of a long routine, nearly all of which
// write none of them.
GroupedLists<const STAT*> writers_by_block(const Kills& kills) {
  GroupedLists<const STAT*> writers(BBLOCK_Count());
  for (int number = 0; number < TEMP_Count(); number++)
    if (!kills.end_nothing(number))
      for (const TDEF* tdef : temp_table[number]->defining_tdefs) writers.add(tdef->stat->bblock->number, tdef->stat);
  writers.group();
  return writers;
}

// Of the order's index-th block, from `writers`, the block's statements that write a temp which ends a followed
// definition; those between change nothing of it. `writer` holds for each temp the last block in which this walk has
// met a definition of it.
BlockEffect effect_of(const BlockOrder& order, int index, Span<const STAT* const> writers,
                      std::vector<const BBLOCK*>& writer, Kills& kills) {
  BlockEffect effect;
  if (writers.empty()) return effect;
  const BBLOCK* block = order.block(index);
  auto is_written = [&](const VALUE* value) {
    return VALUE_Is_Temp(value) && writer[VALUE_As_Temp(value)->number] == block;
  };
  // Told apart by address, so that the walk reads the block's list of statements and none of the others' records.
  std::vector<const STAT*> left(writers.begin(), writers.end());
  std::sort(left.begin(), left.end());
  left.erase(std::unique(left.begin(), left.end()), left.end());
  for (int at = order.end(index) - 1, count = left.size(); count > 0 && at >= order.begin(index); at--) {
    const STAT* stat = order.stat(at);
    if (!std::binary_search(left.begin(), left.end(), stat)) continue;
    --count;
    const size_t generated_later = effect.generated.size();
    for (const TDEF* tdef : stat->tdefs) {
      const TEMP* temp = VALUE_As_Temp(tdef->value());
      if (!temp || is_written(temp)) continue;
      writer[temp->number] = block;
      if (!kills.end_nothing(temp)) effect.written.push_back(temp);
      if (const int bit = followed.bit(tdef); bit != NOT_FOLLOWED) effect.generated.push_back(bit);
    }
    for (const VALUE* operand : stat->oper->uses())
      if (is_written(operand)) effect.generated.resize(generated_later);
  }
  return effect;
}

void apply(bit_set* out, const BlockEffect& effect, Kills& kills) {
  for (const TEMP* temp : effect.written) kills.remove_from(out, temp);
  for (const int bit : effect.generated) BITSET_Add(out, bit);
}

void carry_to_end(bit_set* out, const BBLOCK* block, const BlockEffect& effect, Kills& kills) {
  BITSET_Assign(out, block->rtc_in);
  apply(out, effect, kills);
}

bool follows_all(const std::vector<const STAT*>& stats) {
  return std::all_of(stats.begin(), stats.end(), [](const STAT* stat) {
    return std::all_of(stat->tdefs.begin(), stat->tdefs.end(),
                       [](const TDEF* tdef) { return followed.bit(tdef) != NOT_FOLLOWED; });
  });
}

}  // namespace

void RTC_Compute() {
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_TDU_Create_Tdefs_And_Tuses);
  // Building the records makes them on the way, so they are nearly always at hand.
  require_phase_info(INFO_TDU_Collect_Defining_Tdefs);
  pool_rewind(TDEF_rtc_set_pool);
  followed.number();

  const int size = followed.size;
  for (BBLOCK* block : BBLOCK_table) block->rtc_in = BITSET_New_Full(size, TDEF_rtc_set_pool);
  for (BBLOCK* entry : entry_bblocks) BITSET_Clear(entry->rtc_in);

  std::vector<const BBLOCK*> writer(TEMP_Count());
  std::vector<BlockEffect> effects(BBLOCK_Count());
  std::vector<bit_set*> outs(BBLOCK_Count());
  Kills kills(size);
  const GroupedLists<const STAT*> writers = writers_by_block(kills);
  const BlockOrder order;
  for (int index = 0; index < order.blocks(); index++) {
    const BBLOCK* block = order.block(index);
    effects[block->number] = effect_of(order, index, writers[block->number], writer, kills);
    // A block that changes nothing has its start for its end: on a long routine, the sets of every block twice were
    // a good share of the memory that the passes go through.
    if (effects[block->number].is_empty()) {
      outs[block->number] = block->rtc_in;
      continue;
    }
    outs[block->number] = BITSET_Copy(block->rtc_in, TDEF_temp_set_pool);
    apply(outs[block->number], effects[block->number], kills);
  }

  // Each pass looks again only at the blocks below an end that has shrunk since they were last looked at; the others
  // would find what they hold already.
  std::vector<bool> again(BBLOCK_Count(), true);
  for (bool changed = true; std::exchange(changed, false);) {
    for (BBLOCK* block : dfo_bblocks()) {
      if (!again[block->number]) continue;
      again[block->number] = false;
      bool shrank = false;
      for (const BBLOCK* pred : block->preds) shrank |= BITSET_Intersect(block->rtc_in, outs[pred->number]);
      if (!shrank) continue;
      if (!effects[block->number].is_empty()) carry_to_end(outs[block->number], block, effects[block->number], kills);
      for (const BBLOCK* succ : block->succs) again[succ->number] = true;
      changed = true;
    }
  }
  pool_release(TDEF_temp_set_pool);
}

void RTC_Require_For(const std::vector<const STAT*>& stats) {
  if (phase_info_valid(INFO_RTC_Compute) && follows_all(stats)) return;
  invalidate_phase_info(INFO_RTC_Compute);
  const scoped_value<const std::vector<const STAT*>*> asking(followed.wanted, &stats);
  require_phase_info(INFO_RTC_Compute);
}

bool RTC_In_Contains(const BBLOCK* block, const TDEF* tdef) {
  const int bit = followed.bit(tdef);
  require(bit != NOT_FOLLOWED, "Availability asked of a definition that was not followed.");
  return BITSET_Member(block->rtc_in, bit);
}

void RTC_Step_Over(bit_set* available, const STAT* stat) {
  require_phase_info(INFO_TDU_Collect_Defining_Tdefs);
  require_phase_info(INFO_TDU_Collect_Using_Tdefs);
  for (const TDEF* tdef : stat->tdefs)
    if (const TEMP* temp = VALUE_As_Temp(tdef->value())) remove_followed(available, temp->defining_tdefs);
  for (const TDEF* tdef : stat->tdefs)
    if (const int bit = followed.bit(tdef); bit != NOT_FOLLOWED) BITSET_Add(available, bit);
  for (const TDEF* tdef : stat->tdefs)
    if (const TEMP* temp = VALUE_As_Temp(tdef->value())) remove_followed(available, temp->using_tdefs);
}

bit_set* RTC_Before_Stat(bit_set* result, const STAT* stat) {
  BITSET_Assign(result, stat->bblock->rtc_in);
  for (const STAT* before = stat->bblock->first_stat; before != stat; before = before->next)
    RTC_Step_Over(result, before);
  return result;
}
