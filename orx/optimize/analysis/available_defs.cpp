// Computes the definitions that are available at the start of each block.

#include "analysis/available_defs.h"

#include "const/value.h"
#include "il/dominators.h"
#include "il/phase.h"
#include "p2mem/p2mem.h"

namespace {

// Lists rather than sets: a block touches few of the routine's temps.
struct BlockEffect {
  std::vector<const TEMP*> written;
  std::vector<const TDEF*> generated;  // its own definitions that still hold at its end
};

void remove_all(bit_set* set, LIST<TDEF*> tdefs) {
  for (const TDEF* tdef : tdefs) BITSET_Remove(set, tdef->number);
}

// `writer` holds for each temp the last block in which this walk has met a definition of it.
BlockEffect effect_of(const BBLOCK* block, std::vector<const BBLOCK*>& writer) {
  auto is_written = [&](const VALUE* value) {
    return VALUE_Is_Temp(value) && writer[VALUE_As_Temp(value)->number] == block;
  };
  BlockEffect effect;
  for (const STAT* stat : block->reversed_stats()) {
    const size_t generated_later = effect.generated.size();
    for (const TDEF* tdef : stat->tdefs) {
      const TEMP* temp = VALUE_As_Temp(tdef->value());
      if (!temp || is_written(temp)) continue;
      writer[temp->number] = block;
      effect.written.push_back(temp);
      effect.generated.push_back(tdef);
    }
    for (const VALUE* operand : stat->oper->uses())
      if (is_written(operand)) effect.generated.resize(generated_later);
  }
  return effect;
}

// The definitions that a write of a temp ends: its own and those that read it. A temp that is read all over a long
// routine, and written in many of its blocks, has them as a set, which takes them away a word at a time.
class Kills {
 public:
  explicit Kills(int size) : size_(size), sets_(TEMP_Count()), settled_(TEMP_Count()) {}

  void remove_from(bit_set* out, const TEMP* temp) {
    if (const bit_set* set = set_of(temp)) {
      BITSET_Subtract(out, set);
      return;
    }
    remove_all(out, temp->defining_tdefs);
    remove_all(out, temp->using_tdefs);
  }

 private:
  // A set costs a step for each of its words, a list one for each of its definitions.
  bool is_long(const TEMP* temp) const {
    size_t count = 0;
    for (LIST<TDEF*> tdefs : {temp->defining_tdefs, temp->using_tdefs})
      count += std::distance(tdefs.begin(), tdefs.end());
    return count > size_t(size_ / bit_set::WORD_BITS);
  }

  const bit_set* set_of(const TEMP* temp) {
    if (settled_[temp->number]) return sets_[temp->number];
    settled_[temp->number] = true;
    if (!is_long(temp)) return nullptr;
    bit_set* set = BITSET_New_Empty(size_, TDEF_temp_set_pool);
    for (LIST<TDEF*> tdefs : {temp->defining_tdefs, temp->using_tdefs})
      for (const TDEF* tdef : tdefs) BITSET_Add(set, tdef->number);
    return sets_[temp->number] = set;
  }

  int size_;
  std::vector<const bit_set*> sets_;
  std::vector<bool> settled_;
};

void apply(bit_set* out, const BlockEffect& effect, Kills& kills) {
  for (const TEMP* temp : effect.written) kills.remove_from(out, temp);
  for (const TDEF* tdef : effect.generated) BITSET_Add(out, tdef->number);
}

void carry_to_end(bit_set* out, const BBLOCK* block, const BlockEffect& effect, Kills& kills) {
  BITSET_Assign(out, block->rtc_in);
  apply(out, effect, kills);
}

}  // namespace

void RTC_Compute() {
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_TDU_Create_Tdefs_And_Tuses);
  require_phase_info(INFO_TDU_Collect_Defining_Tdefs);
  require_phase_info(INFO_TDU_Collect_Using_Tdefs);
  pool_rewind(TDEF_rtc_set_pool);

  const int size = TDEF_table.size();
  for (BBLOCK* block : BBLOCK_table) block->rtc_in = BITSET_New_Full(size, TDEF_rtc_set_pool);
  for (BBLOCK* entry : entry_bblocks) BITSET_Clear(entry->rtc_in);

  std::vector<const BBLOCK*> writer(TEMP_Count());
  std::vector<BlockEffect> effects(BBLOCK_Count());
  std::vector<bit_set*> outs(BBLOCK_Count());
  Kills kills(size);
  for (const BBLOCK* block : BBLOCK_table) {
    effects[block->number] = effect_of(block, writer);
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
      carry_to_end(outs[block->number], block, effects[block->number], kills);
      for (const BBLOCK* succ : block->succs) again[succ->number] = true;
      changed = true;
    }
  }
  pool_release(TDEF_temp_set_pool);
}

void RTC_Step_Over(bit_set* available, const STAT* stat) {
  for (const TDEF* tdef : stat->tdefs)
    if (const TEMP* temp = VALUE_As_Temp(tdef->value())) remove_all(available, temp->defining_tdefs);
  for (const TDEF* tdef : stat->tdefs) BITSET_Add(available, tdef->number);
  for (const TDEF* tdef : stat->tdefs)
    if (const TEMP* temp = VALUE_As_Temp(tdef->value())) remove_all(available, temp->using_tdefs);
}

bit_set* RTC_Before_Stat(bit_set* result, const STAT* stat) {
  BITSET_Assign(result, stat->bblock->rtc_in);
  for (const STAT* before = stat->bblock->first_stat; before != stat; before = before->next)
    RTC_Step_Over(result, before);
  return result;
}
