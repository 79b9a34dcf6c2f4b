// A fence at the top of a loop redefines a temp that the loop carries from one iteration to the next. Uses in the loop
// then have one definition, which stands for the value at the start of the iteration.
//
// Both phases leave the records of definitions and uses to be built again by the next phase that needs them; the
// loops and the live temps stay, as neither phase changes a path or what is live where.

#include <utility>

#include "const/temp_set.h"
#include "disamb/deriv.h"
#include "il/qloop.h"
#include "optimize_phases.h"
#include "tdu/tdu.h"

namespace {

void invalidate_definition_infos() {
  invalidate_phase_info(INFO_RTC_Compute);
  invalidate_phase_info(INFO_TDU_Collect_Defining_Tdefs);
  invalidate_phase_info(INFO_TDU_Collect_Using_Tdefs);
  invalidate_tdu_infos();
}

// The fence carries the position of the statement that defines the temp in the loop. A header's later fences go in
// front of its earlier ones.
void insert_fence(BBLOCK* header, TEMP* temp, const STAT* definer) {
  OPER* fence = OPER_Create_At_Stat(OP_DERIV_FENCE, definer);
  fence->dest() = temp;
  BBLOCK_Prepend_Stat(header, new_stat(fence));
}

template <class Visit>
void for_each_defined_temp(const QLOOP* loop, Visit visit) {
  for (BBLOCK* block : loop->blocks())
    for (STAT* stat : block->stats())
      for (VALUE* value : stat->oper->defs()) visit(stat, VALUE_As_Temp(value));
}

}  // namespace

// A temp that an inner loop defines and that is live into the outer loop's header is fenced in both headers: the
// outer loop's walk meets the inner header's fence as one more definition.
void DERIVOP_Insert_Fences() {
  require_phase_info(INFO_QLOOP_Compute);
  require_phase_info(INFO_LT_Compute);

  for (const QLOOP* loop : routine_qloops()) {
    for_each_defined_temp(loop, [](const STAT*, TEMP* temp) { temp->fence_mark = false; });
    BBLOCK* header = loop->header;
    for_each_defined_temp(loop, [&](const STAT* stat, TEMP* temp) {
      if (std::exchange(temp->fence_mark, true)) return;
      if (!TEMP_Set_Member(header->live_temps_in, temp)) return;
      insert_fence(header, temp, stat);
    });
  }
  invalidate_definition_infos();
}

void DERIVOP_Remove_Fences() {
  for (STAT* stat : STAT_table)
    if (stat->oper->is(OP_DERIV_FENCE)) STAT_Remove(stat);
  if (!DERIVOP_keep_live_temps) invalidate_phase_info(INFO_LT_Compute);
  invalidate_definition_infos();
}
