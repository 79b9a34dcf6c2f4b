// The temps that are live at an mi. For one that stands where its statement stood, the optimiser's sets still hold;
// copies and moved statements work theirs out from what follows them, which ends at the next scheduled code.

#include <algorithm>

#include "codegen/state.h"
#include "codegen/traces/boundary.h"
#include "codegen/traces/mi.h"
#include "const/temp_set.h"

namespace {

// A vector operation without a mask keeps nothing of its destination, unless it computes from it.
bool reads_old_destination(const OPER* op) {
  if (!VALUE_Is_Vector_Temp(op->dest()) || !op->has(SLOT_mask) || OPER_Is_Masked(op)) return true;
  int reads = 0;
  for (const VALUE* value : op->uses()) reads += value == op->dest();
  return reads > 1;
}

void step_back(bit_set* live, const OPER* op) {
  for (const VALUE* value : op->defs())
    if (const TEMP* temp = VALUE_As_Temp(value)) TEMP_Set_Remove(live, temp);
  const VALUE* unread = op->has(OPER_PROP_UPDATES_DEST) && !reads_old_destination(op) ? op->dest() : nullptr;
  for (const VALUE* value : op->uses())
    if (const TEMP* temp = VALUE_As_Temp(value); temp && value != unread) TEMP_Set_Add(live, temp);
}

// What neither enters the block nor has been defined in it holds no value, even if an operation merges into it.
void statement_live_before(const STAT* stat, bit_set* result) {
  const BBLOCK* block = stat->bblock;
  if (!stat->prev) return BITSET_Assign(result, block->live_temps_in);
  BITSET_Assign(result, block->live_temps_out);
  for (const STAT* later = block->last_stat; later != stat->prev; later = later->prev) step_back(result, later->oper);

  bit_set* defined = TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool);
  BITSET_Assign(defined, block->live_temps_in);
  for (const STAT* earlier : stats_back_from(stat->prev))
    for (const VALUE* value : earlier->oper->defs())
      if (const TEMP* temp = VALUE_As_Temp(value)) TEMP_Set_Add(defined, temp);
  BITSET_Intersect(result, defined);
}

void MI_Partial_Live_Before(const mi* m, bit_set* result) {
  for (const def_use_entry& entry : m->reach->def_use->entries)
    if (const TEMP* temp = VALUE_As_Temp(entry.value)) TEMP_Set_Add(result, temp);
}

// Settles every stale mi that `start` leads to without passing one that is not.
void MI_Recompute_Live_Before(mi* start) {
  mi_list region;
  auto take = [&](mi* m) {
    if (!m->stale_live_info) return;
    m->stale_live_info = false;
    if (!m->live_info) m->live_info = TEMP_Set_New_Empty(P3MEM_Routine_Temp_Set_Pool);
    BITSET_Clear(m->live_info);
    region.push_back(m);
  };
  take(start);
  for (size_t i = 0; i < region.size(); i++)
    for (mi* succ : region[i]->succs) take(succ);

  bit_set* live = TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool);
  for (bool changed = true; std::exchange(changed, false);) {
    for (auto m = region.rbegin(); m != region.rend(); ++m) {
      step_back(MI_Live_After(*m, live), (*m)->stat->oper);
      changed |= BITSET_Unite((*m)->live_info, live);
    }
  }
}

}  // namespace

bit_set* MI_Live_Before(mi* m, bit_set* result) {
  if (m->stale_live_info) MI_Recompute_Live_Before(m);
  BITSET_Clear(result);
  if (m->live_info)
    BITSET_Assign(result, m->live_info);
  else if (MI_Is_Uncompact(m))
    statement_live_before(m->stat, result);
  else if (MI_Is_Partial(m))
    MI_Partial_Live_Before(m, result);
  return result;
}

bit_set* MI_Live_After(const mi* m, bit_set* result) {
  MI_Live_Before(m->succs.front(), result);
  for (mi* succ : m->succs.rest())
    BITSET_Unite(result, MI_Live_Before(succ, TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool)));
  return result;
}
