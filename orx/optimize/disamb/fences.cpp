// A fence at the top of a loop redefines a temp that the loop carries from one iteration to the next. Uses in the loop
// then have one definition, which stands for the value at the start of the iteration.

#include <vector>

#include "const/temp_set.h"
#include "disamb/deriv.h"
#include "il/qloop.h"
#include "optimize_phases.h"

namespace {

void invalidate_all_but_live_temps() {
  invalidate_phase_info(INFO_RTC_Compute);
  invalidate_phase_info(INFO_TDU_Collect_Defining_Tdefs);
  invalidate_phase_info(INFO_TDU_Collect_Using_Tdefs);
  invalidate_tdu_infos();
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
  bool removed = false;
  for (STAT* stat : routine_stats()) {
    if (!stat->oper->is(OP_DERIV_FENCE)) continue;
    STAT_Remove(stat);
    removed = true;
  }
  if (!removed) return;
  if (!DERIVOP_keep_live_temps) invalidate_phase_info(INFO_LT_Compute);
  invalidate_all_but_live_temps();
}
