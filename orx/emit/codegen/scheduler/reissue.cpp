// Frees the register of a loaded value by loading it again when it is needed, which saves the store of a spill.

#include <algorithm>

#include "codegen/scheduler/handlers.h"
#include "codegen/scheduler/membank.h"
#include "codegen/scheduler/registers.h"
#include "codegen/valuenodes/classify.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/edit.h"
#include "codegen/valuenodes/search.h"

namespace {

// Part of the address must cost no register that is not held anyway, and must keep its value to the end of the trace.
bool VN_Operand_Reissuable(VN* operand) {
  if (ME_Is_Constant_Generator(operand->me)) return true;
  const VN* last_definition = VN_Record(operand)->current_def;
  if (last_definition && last_definition != VN_Copy_Source(operand)) return false;
  return LOC_Is_Special_Register(operand->location) || REG_Vn_Still_Holds(operand);
}

// A second issue stays between the same branches and calls, so that no other path has to know of it.
bool VN_Reissuable(const VN* vn) {
  if (!vn->is(VN_OPERATION) || !VN_Is_Load(vn) || VN_Has_Property(vn, OPER_PROP_VECTOR)) return false;
  if (OPER_Is_Volatile(VN_Oper(vn)) || VN_Is_Reissued(vn)) return false;
  if (vn->following_branch && vn->following_branch->scheduled) return false;
  if (vn->preceding_call != REG_Last_Call() || (vn->preceding_branch && !vn->preceding_branch->scheduled)) return false;
  return !SCH_Barrier_Since(vn) && std::all_of(vn->operands.begin(), vn->operands.end(), VN_Operand_Reissuable) &&
         !SCH_Store_Since(vn);
}

}  // namespace

bool VN_Reissue_Allowed(const VN* load, const VN* requester) {
  if (!P3OPT_x_mode || !P3OPT_node_split_for_register_allocation || !VN_Reissuable(load)) return false;
  // A value that only leaves the trace would need a register again just for that.
  auto will_read = [](const VN* reader) {
    return !reader->scheduled && (reader->trace_stat || VN_Is_Argument(reader));
  };
  if (std::none_of(load->reading.begin(), load->reading.end(), will_read)) return false;
  // The requester would only have to wait for the second issue.
  return !requester || (!VN_Depends_On(load, requester, NOT_BEFORE) && requester != load->following_branch);
}

void SCH_Reissue_Vn(const sch_cycle_state& clock, VN* load) {
  VN* again = DT_SpliceReIssuedVn(load);
  for (auto [follower, kind] : load->constrained) SCH_Wait_For(follower, again, kind);
  SCH_Wait_For(load->following_branch, again);
  SCH_Wait_For(REG_Next_Call(), again);
  SCH_Pending_Load_Add(again);
  SCH_Hand_Over(clock, load, again);
  if (load->me == ME_NOP) MEMBANK_Unnote_Access(clock, load, load->scheduled_cycle);
}
