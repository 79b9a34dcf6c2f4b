// A fence at the top of a loop redefines a temp that the loop carries from one iteration to the next. Uses in the loop
// then have one definition, which stands for the value at the start of the iteration.

#include <algorithm>
#include <vector>

#include "const/temp_set.h"
#include "disamb/deriv.h"
#include "il/qloop.h"
#include "optimize_phases.h"
#include "tdu/tdu.h"

namespace {

void invalidate_all_but_live_temps() {
  invalidate_phase_info(INFO_RTC_Compute);
  invalidate_phase_info(INFO_TDU_Collect_Defining_Tdefs);
  invalidate_phase_info(INFO_TDU_Collect_Using_Tdefs);
  invalidate_tdu_infos();
}

// A fence reads its temp and writes it back. Without it, a definition reaches a use where it reached the use before,
// or reached a fence whose definition reached the use, and so on through fences; every such chain is a path that no
// other definition of the temp crosses.
void bypass_fences(const std::vector<STAT*>& fences) {
  std::vector<const TUSE*> read_by_fence(TDEF_Set_Size());  // by the number of the fence's definition
  for (const STAT* fence : fences) read_by_fence[fence->tdefs[0]->number] = fence->tuses[0];
  auto is_fence = [&](const TDEF* def) { return read_by_fence[def->number] != nullptr; };

  std::vector<int> seen(TDEF_Set_Size());
  std::vector<TDEF*> defs, work;
  int round = 0;
  for (TUSE* use : TUSE_table) {
    if (use->stat->oper->is(OP_DERIV_FENCE)) continue;
    const Span<TDEF*> old_defs = use->reaching_defs;
    if (std::none_of(old_defs.begin(), old_defs.end(), is_fence)) continue;
    ++round;
    defs.clear();
    work.assign(old_defs.begin(), old_defs.end());
    while (!work.empty()) {
      TDEF* def = work.back();
      work.pop_back();
      if (std::exchange(seen[def->number], round) == round) continue;
      if (!is_fence(def)) defs.push_back(def);
      else for (TDEF* before : read_by_fence[def->number]->reaching_defs) work.push_back(before);
    }
    // As the temp's list of definitions has them, from the last built to the first.
    std::sort(defs.begin(), defs.end(), [](const TDEF* a, const TDEF* b) { return a->number > b->number; });
    use->reaching_defs = TDU_New_Array<TDEF>(defs.size());
    std::copy(defs.begin(), defs.end(), use->reaching_defs.begin());
  }
  for (const STAT* fence : fences) {
    TDEF_Free(fence->tdefs[0]);
    TUSE_Free(fence->tuses[0]);
  }
  TDU_Close_Number_Gaps();
}

// Taking a fence's definition out of its temp's list of definitions leaves the list as collecting it again would.
void drop_from_defining_lists(const std::vector<STAT*>& fences) {
  if (!phase_info_valid(INFO_TDU_Collect_Defining_Tdefs)) return;
  for (const STAT* fence : fences) {
    const TDEF* def = fence->tdefs[0];
    LIST_Filter(VALUE_As_Temp(def->value())->defining_tdefs, [def](const TDEF* member) { return member != def; });
  }
}

void insert_fence(BBLOCK* header, TEMP* temp, const STAT* definer) {
  OPER* fence = OPER_Create_At_Stat(OP_DERIV_FENCE, definer);
  fence->dest() = temp;
  BBLOCK_Prepend_Stat(header, new_stat(fence));
}

}  // namespace

void DERIVOP_Insert_Fences() {
  require_phase_info(INFO_QLOOP_Compute);
  require_phase_info(INFO_LT_Compute);

  std::vector<const QLOOP*> last_seen_in(TEMP_Count());
  bool inserted = false;
  for (const QLOOP* loop : routine_qloops()) {
    for (const BBLOCK* block : loop->blocks()) {
      for (const STAT* stat : block->stats()) {
        for (VALUE* value : stat->oper->defs()) {
          TEMP* temp = VALUE_As_Temp(value);
          if (std::exchange(last_seen_in[temp->number], loop) == loop) continue;
          if (!TEMP_Set_Member(loop->header->live_temps_in, temp)) continue;
          insert_fence(loop->header, temp, stat);
          inserted = true;
        }
      }
    }
  }
  // What nothing changed stays as it was built.
  if (inserted) invalidate_all_but_live_temps();
}

void DERIVOP_Remove_Fences() {
  std::vector<STAT*> fences;
  for (STAT* stat : routine_stats())
    if (stat->oper->is(OP_DERIV_FENCE)) fences.push_back(stat);
  if (fences.empty()) return;
  if (!DERIVOP_keep_live_temps) invalidate_phase_info(INFO_LT_Compute);

  // Records at hand were built with the fences in place, as inserting them drops those built before. Where the next
  // phase reads them, updating them costs less than building them again.
  const bool keeping_records =
      phase_info_valid(INFO_TDU_Create_Tdefs_And_Tuses) && phase_info_valid(INFO_TDEF_Compute_Reaching_Tdefs);
  if (keeping_records) {
    drop_from_defining_lists(fences);
    bypass_fences(fences);
  }
  for (STAT* fence : fences) STAT_Remove(fence);
  if (!keeping_records) return invalidate_all_but_live_temps();

  // The sets of available definitions are over the numbers that closing the gaps changed.
  invalidate_phase_info(INFO_RTC_Compute);
  invalidate_phase_info(INFO_TDU_Collect_Using_Tdefs);
  invalidate_phase_info(INFO_TUSE_Compute_Reaching_Tuses);
}
