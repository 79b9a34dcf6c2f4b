// Most temps are defined once and die in the same block. All blocks can share a few of those, which keeps the code
// generator's sets and tables small.

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "analysis/live_temps.h"
#include "il/phase.h"
#include "option/settings.h"
#include "p2mem/p2mem.h"
#include "tdu/block_order.h"
#include "util/streams.h"

namespace {

bool has_fixed_role(const TEMP* temp) {
  return temp->frame_ptr || temp->stack_ptr || temp->linkage_reg || temp->vreg || temp->global_frame_ptr;
}

// One temp can stand in for another of the same kind.
auto kind_of(const TEMP* t) {
  return std::tuple(t->dtype, t->reg_bank, t->reg_number, t->parameter_reg, t->argument_reg, t->return_reg,
                    t->vector_reg, t->mask_reg, t->func_ptr, t->real, t->imaginary);
}

bool results_may_be_short_lived(const OPER* op) {
  if (OPER_Is_Entry(op) || (OPER_Is_Call(op) && op->results().size() > 1)) return false;
  return !op->has(OPER_PROP_UPDATES_DEST) || P2OPT_lt_reuse_short_lived_read_written;
}

bit_set* find_short_lived_temps(const BlockOrder& order) {
  std::vector<const BBLOCK*> home(TEMP_Count());
  std::vector<bool> ruled_out(TEMP_Count());
  for (int at = 0; at < order.stats(); at++) {
    order.ask_ahead(at, false);
    const STAT* stat = order.stat(at);
    const OPER* op = stat->oper;
    // A read above the definition sees the value of the loop's last trip, which has left the block.
    for (VALUE*& value : op->uses()) {
      const TEMP* temp = VALUE_As_Temp(value);
      const bool is_merged_into = op->has(OPER_PROP_UPDATES_DEST) && &value == &op->dest();
      if (temp && !is_merged_into && home[temp->number] != stat->bblock) ruled_out[temp->number] = true;
    }
    for (const VALUE* value : op->defs()) {
      const TEMP* temp = VALUE_As_Temp(value);
      if (temp && (std::exchange(home[temp->number], stat->bblock) || !results_may_be_short_lived(op)))
        ruled_out[temp->number] = true;
    }
  }

  bit_set* found = TEMP_Set_New_Empty(TEMP_temp_set_pool);
  for (const TEMP* temp : temp_table)
    if (home[temp->number] && !ruled_out[temp->number] && !has_fixed_role(temp)) TEMP_Set_Add(found, temp);
  return found;
}

// Those of the order's index-th block, into `temps`, which the caller keeps from block to block.
void short_lived_defs(const BlockOrder& order, int index, std::vector<TEMP*>& temps) {
  temps.clear();
  for (int at = order.begin(index); at < order.end(index); at++) {
    order.ask_ahead(at, false);
    for (VALUE* value : order.stat(at)->oper->defs())
      if (TEMP* temp = VALUE_As_Temp(value); temp && temp->short_lived) temps.push_back(temp);
  }
  std::sort(temps.begin(), temps.end(), [](const TEMP* a, const TEMP* b) { return a->number < b->number; });
}

// Each block trades its own temps for the lowest-numbered ones of other blocks, so the high numbers fall out of use.
// The temps that the statements mention after the trades are noted in `mentioned`, by number.
void share_between_blocks(const bit_set* short_lived, const BlockOrder& order, std::vector<bool>& mentioned) {
  struct Supply {
    std::vector<TEMP*> temps;
    size_t next = 0;
  };
  // The kind of each temp is looked up once: comparing its many fields cost more than the trades themselves.
  std::map<decltype(kind_of(nullptr)), int> supply_of_kind;
  std::vector<Supply> supplies;
  std::vector<int> supply_of(TEMP_Count());  // by temp number, for the short-lived temps
  for (TEMP* temp : TEMP_Set_Members(short_lived)) {
    const auto [found, added] = supply_of_kind.try_emplace(kind_of(temp), int(supplies.size()));
    if (added) supplies.emplace_back();
    supplies[found->second].temps.push_back(temp);
    supply_of[temp->number] = found->second;
  }

  std::vector<TEMP*> stand_in(TEMP_Count());  // not null for the temps of the block in hand
  std::vector<TEMP*> own;
  for (int index = 0; index < order.blocks(); index++) {
    short_lived_defs(order, index, own);
    for (TEMP* temp : own) stand_in[temp->number] = temp;
    for (const TEMP* temp : own) {
      auto& [temps, next] = supplies[supply_of[temp->number]];
      while (next < temps.size() && stand_in[temps[next]->number]) ++next;
      if (next < temps.size()) stand_in[temp->number] = temps[next++];
    }
    // Its operations are in the caches again after the walk above.
    for (int at = order.begin(index); at < order.end(index); at++)
      for (VALUE*& value : order.stat(at)->oper->values())
        if (TEMP* temp = VALUE_As_Temp(value)) {
          if (TEMP* trade = stand_in[temp->number]) value = temp = trade;
          TEMP_Note_Mentioned(mentioned, temp);
        }
    for (const TEMP* temp : own) {
      stand_in[temp->number] = nullptr;
      supplies[supply_of[temp->number]].next = 0;
    }
  }
}

}  // namespace

void LT_Reuse_Short_Lived_Temps(const BlockOrder& order) {
  const bit_set* short_lived = find_short_lived_temps(order);
  if (P2OPT_lt_show_short_lived_temps && !BITSET_Is_Empty(short_lived)) {
    fputs("Shjort-lived temps: ", info_output_file);
    BITSET_Print(short_lived, info_output_file);
    fputc('\n', info_output_file);
  }
  for (TEMP* temp : TEMP_Set_Members(short_lived)) temp->short_lived = true;
  std::vector<bool> mentioned(TEMP_Count());
  share_between_blocks(short_lived, order, mentioned);
  pool_release(TEMP_temp_set_pool);

  if (P2OPT_lt_short_lived_temps_compaction) TEMP_Remove_Unmentioned(mentioned);
  invalidate_data_infos();
}
