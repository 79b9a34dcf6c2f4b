// Computes the definitions that are available at the start of each block.
//
// Each block has the definitions that it leaves holding at its end (gen) and those that it ends (kill); a block's
// start holds what the ends of all its predecessors hold. The sets start full and only shrink, so the passes stop.

#include "analysis/available_defs.h"

#include <vector>

#include "il/dominators.h"
#include "optimize_phases.h"
#include "p2mem/p2mem.h"
#include "tdu/tdu.h"

namespace {

constexpr size_t SETS_PER_CHUNK = 100;

struct BlockSets {
  bit_set* gen = nullptr;
  bit_set* kill = nullptr;
  bit_set* out = nullptr;
};

// The definitions leave `gen`, and enter `kill` when there is one.
void end_definitions(bit_set* gen, bit_set* kill, LIST<TDEF*> tdefs) {
  for (const TDEF* tdef : tdefs) {
    BITSET_Remove(gen, tdef->number);
    if (kill) BITSET_Add(kill, tdef->number);
  }
}

// The statement's write of a temp ends the temp's other definitions, and those of the statements that read it; so a
// statement that reads its own destination ends its own definition too.
void step_over(bit_set* gen, bit_set* kill, const STAT* stat) {
  for (const TDEF* tdef : stat->tdefs)
    if (const TEMP* temp = VALUE_As_Temp(tdef->value())) end_definitions(gen, kill, temp->defining_tdefs);
  for (const TDEF* tdef : stat->tdefs) BITSET_Add(gen, tdef->number);
  for (const TDEF* tdef : stat->tdefs)
    if (const TEMP* temp = VALUE_As_Temp(tdef->value())) end_definitions(gen, kill, temp->using_tdefs);
}

// out = (start - kill) | gen
void carry_to_end(bit_set* out, const bit_set* start, const BlockSets& sets) {
  BITSET_Assign(out, start);
  BITSET_Subtract(out, sets.kill);
  BITSET_Unite(out, sets.gen);
}

}  // namespace

void RTC_Compute() {
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_TDU_Create_Tdefs_And_Tuses);
  require_phase_info(INFO_TDU_Collect_Defining_Tdefs);
  require_phase_info(INFO_TDU_Collect_Using_Tdefs);
  const int size = TDEF_Set_Size();
  pool_rewind(TDEF_rtc_set_pool);
  pool_init(TDEF_temp_set_pool, SETS_PER_CHUNK * BITSET_Bytes_For(size));
  pool_rewind(TDEF_temp_set_pool);

  std::vector<BlockSets> sets(BBLOCK_Count());
  for (const BBLOCK* block : BBLOCK_table) {
    BlockSets& own = sets[block->number];
    own.gen = BITSET_New_Empty(size, TDEF_temp_set_pool);
    own.kill = BITSET_New_Empty(size, TDEF_temp_set_pool);
    own.out = BITSET_New_Empty(size, TDEF_temp_set_pool);
    for (const STAT* stat : block->stats()) step_over(own.gen, own.kill, stat);
  }

  std::vector<bool> is_entry(BBLOCK_Count());
  for (const BBLOCK* entry : entry_bblocks) is_entry[entry->number] = true;
  for (BBLOCK* block : BBLOCK_table) {
    BlockSets& own = sets[block->number];
    block->rtc_in = BITSET_New_Full(size, TDEF_rtc_set_pool);
    if (is_entry[block->number]) BITSET_Clear(block->rtc_in);
    carry_to_end(own.out, block->rtc_in, own);
  }

  for (bool changed = true; changed;) {
    changed = false;
    for (BBLOCK* block : dfo_bblocks()) {
      if (is_entry[block->number]) continue;
      bool shrank = false;
      for (const BBLOCK* pred : block->preds) shrank |= BITSET_Intersect(block->rtc_in, sets[pred->number].out);
      if (!shrank) continue;
      carry_to_end(sets[block->number].out, block->rtc_in, sets[block->number]);
      changed = true;
    }
  }
  pool_release(TDEF_temp_set_pool);
}

bool RTC_In_Contains(const BBLOCK* block, const TDEF* tdef) { return BITSET_Member(block->rtc_in, tdef->number); }

bit_set* RTC_Before_Stat(bit_set* result, const STAT* stat) {
  BITSET_Assign(result, stat->bblock->rtc_in);
  for (const STAT* before = stat->bblock->first_stat; before != stat; before = before->next)
    step_over(result, nullptr, before);
  return result;
}
