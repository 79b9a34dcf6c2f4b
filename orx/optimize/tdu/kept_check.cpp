// Checks records of definitions and uses that a phase edited in place, rather than dropping them, against records
// built afresh: one kept when it is in fact stale gives wrong code without any other sign.

#include <vector>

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

}  // namespace

void TDU_Check_Kept_Records(const char* after) {
  if (!phase_info_valid(INFO_TDU_Create_Tdefs_And_Tuses)) return;
  const bool reaching = phase_info_valid(INFO_TDEF_Compute_Reaching_Tdefs);
  const bool reached = reaching && phase_info_valid(INFO_TUSE_Compute_Reaching_Tuses);
  const bool defining = phase_info_valid(INFO_TDU_Collect_Defining_Tdefs);
  const bool using_lists = phase_info_valid(INFO_TDU_Collect_Using_Tdefs);
  const std::vector<intptr_t> kept = describe_records(reaching, reached);

  invalidate_tdu_infos();
  require_phase_info(INFO_TDU_Create_Tdefs_And_Tuses);
  if (reaching) require_phase_info(INFO_TDEF_Compute_Reaching_Tdefs);
  if (reached) require_phase_info(INFO_TUSE_Compute_Reaching_Tuses);
  if (defining) require_phase_info(INFO_TDU_Collect_Defining_Tdefs);
  if (using_lists) require_phase_info(INFO_TDU_Collect_Using_Tdefs);
  if (describe_records(reaching, reached) != kept)
    internal_error(format_text("The definitions and uses kept through %s differ from those built again.", after).c_str());
}
