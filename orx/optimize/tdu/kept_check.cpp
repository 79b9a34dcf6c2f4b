// Checks records of definitions and uses that a phase edited in place, rather than dropping them, and the live temps
// and loops that it kept, against those built afresh: one kept when it is in fact stale gives wrong code without any
// other sign.

#include <vector>

#include "analysis/live_temps.h"
#include "analysis/loop_nest.h"
#include "disamb/alias.h"
#include "optimize_phases.h"
#include "tdu/tdu.h"
#include "util/fatal.h"
#include "util/text.h"

namespace {

// What the records say, in an order that does not depend on where they are in memory.
std::vector<intptr_t> describe_records(bool with_reaching_defs, bool with_reached_uses) {
  std::vector<intptr_t> text = {TDEF_table.count, TUSE_table.count};
  auto slot_in = [](const STAT* stat, VALUE** slot) { return reinterpret_cast<char*>(slot) - (char*)stat->oper; };
  for (const STAT* stat : STAT_table) {
    text.push_back(stat->number);
    for (const TDEF* def : stat->tdefs) text.insert(text.end(), {def->number, slot_in(stat, def->slot)});
    for (const TUSE* use : stat->tuses) {
      text.insert(text.end(), {use->number, slot_in(stat, use->slot)});
      if (!with_reaching_defs) continue;
      text.push_back(use->reaching_defs.size());
      for (const TDEF* def : use->reaching_defs) text.push_back(def->number);
    }
  }
  if (with_reached_uses) {
    for (const TDEF* def : TDEF_table) {
      text.insert(text.end(), {def->number, intptr_t(def->reached_uses.size())});
      for (const TUSE* use : def->reached_uses) text.push_back(use->number);
    }
  }
  return text;
}

// Each temp's lists of the definitions that write it and of those whose statements read it, in their order.
std::vector<intptr_t> describe_temp_lists(bool defining, bool using_lists) {
  std::vector<intptr_t> text;
  auto add = [&text](LIST<TDEF*> defs) {
    text.push_back(-1);
    for (const TDEF* def : defs) text.push_back(def->number);
  };
  for (const TEMP* temp : temp_table) {
    text.push_back(temp->number);
    if (defining) add(temp->defining_tdefs);
    if (using_lists) add(temp->using_tdefs);
  }
  return text;
}

// The same lists as the records say they are: the collections push each definition in front, once per temp.
std::vector<intptr_t> derive_lists(bool of_readers) {
  std::vector<std::vector<intptr_t>> lists(TEMP_Count());
  for (const TDEF* def : TDEF_table) {
    auto add = [&](const VALUE* value) {
      const TEMP* temp = VALUE_As_Temp(value);
      if (!temp) return;
      std::vector<intptr_t>& list = lists[temp->number];
      if (list.empty() || list.back() != def->number) list.push_back(def->number);
    };
    if (!of_readers) add(def->value());
    else
      for (const VALUE* value : def->stat->oper->uses()) add(value);
  }
  std::vector<intptr_t> text;
  for (const TEMP* temp : temp_table) {
    text.insert(text.end(), {temp->number, -1});
    text.insert(text.end(), lists[temp->number].rbegin(), lists[temp->number].rend());
  }
  return text;
}

// Lists collected afresh must hold no definition of an earlier collection.
void check_collected_lists(bool defining, bool using_lists) {
  if ((defining && describe_temp_lists(true, false) != derive_lists(false)) ||
      (using_lists && describe_temp_lists(false, true) != derive_lists(true)))
    internal_error("The lists of definitions kept on temps differ from those that the records give.");
}

// The temps live into and out of each block, by number.
std::vector<intptr_t> describe_live_temps() {
  std::vector<intptr_t> text;
  for (const BBLOCK* block : BBLOCK_table) {
    text.push_back(block->number);
    for (const bit_set* set : {block->live_temps_in, block->live_temps_out}) {
      text.push_back(-1);
      for (const TEMP* temp : TEMP_Set_Members(set)) text.push_back(temp->number);
    }
  }
  return text;
}

// Building them afresh in the short-lived mode would rename temps, which is no check. Code generation reads them as
// they were when it began and leaves the statements behind it, with nothing after it that reads them.
void check_kept_live_temps(const char* after) {
  if (!phase_info_valid(INFO_LT_Compute) || LT_short_lived_mode || PHASE2_in_phase3) return;
  const std::vector<intptr_t> kept = describe_live_temps();
  invalidate_phase_info(INFO_LT_Compute);
  require_phase_info(INFO_LT_Compute);
  if (describe_live_temps() != kept)
    internal_error(format_text("The live temps kept through %s differ from those found again.", after).c_str());
}

// The loops by their headers, with their blocks, and each block's innermost loop.
std::vector<intptr_t> describe_loops() {
  auto header_of = [](const QLOOP* loop) { return loop ? loop->header->number : -1; };
  std::vector<intptr_t> text;
  for (const QLOOP* loop : routine_qloops()) {
    const BBLOCK* pre_header = loop->pre_header;
    text.insert(text.end(), {header_of(loop), pre_header ? pre_header->number : -1, header_of(loop->parent)});
    for (const bit_set* set : {loop->bblocks, loop->entrances, loop->exits, loop->back_edges}) {
      text.push_back(-1);
      for (int member : *set) text.push_back(member);
    }
  }
  for (const BBLOCK* block : BBLOCK_table) text.insert(text.end(), {block->number, header_of(block->qloop)});
  return text;
}

// Within the vectoriser the loops carry its records, which building them again would lose. Without the depth-first
// order at hand, building them would find it again, which may add blocks.
void check_kept_loops(const char* after) {
  if (!phase_info_valid(INFO_QLOOP_Compute) || !phase_info_valid(INFO_DFO_Compute)) return;
  for (const QLOOP* loop : routine_qloops())
    if (loop->info) return;
  const std::vector<intptr_t> kept = describe_loops();
  invalidate_phase_info(INFO_QLOOP_Compute);
  require_phase_info(INFO_QLOOP_Compute);
  if (describe_loops() != kept)
    internal_error(format_text("The loops kept through %s differ from those found again.", after).c_str());
}

}  // namespace

void TDU_Check_Kept_Records(const char* after) {
  check_kept_loops(after);
  check_kept_live_temps(after);
  if (!phase_info_valid(INFO_TDU_Create_Tdefs_And_Tuses)) return;
  const bool reaching = phase_info_valid(INFO_TDEF_Compute_Reaching_Tdefs);
  const bool reached = reaching && phase_info_valid(INFO_TUSE_Compute_Reaching_Tuses);
  const bool defining = phase_info_valid(INFO_TDU_Collect_Defining_Tdefs);
  const bool using_lists = phase_info_valid(INFO_TDU_Collect_Using_Tdefs);
  const std::vector<intptr_t> kept = describe_records(reaching, reached);
  const std::vector<intptr_t> kept_lists = describe_temp_lists(defining, using_lists);

  invalidate_tdu_infos();
  require_phase_info(INFO_TDU_Create_Tdefs_And_Tuses);
  if (reaching) require_phase_info(INFO_TDEF_Compute_Reaching_Tdefs);
  if (reached) require_phase_info(INFO_TUSE_Compute_Reaching_Tuses);
  if (defining) require_phase_info(INFO_TDU_Collect_Defining_Tdefs);
  if (using_lists) require_phase_info(INFO_TDU_Collect_Using_Tdefs);
  if (describe_records(reaching, reached) != kept)
    internal_error(format_text("The definitions and uses kept through %s differ from those built again.", after).c_str());
  if (describe_temp_lists(defining, using_lists) != kept_lists)
    internal_error(format_text("The temps' lists of definitions kept through %s differ from those built again.", after).c_str());
  check_collected_lists(defining, using_lists);
}
