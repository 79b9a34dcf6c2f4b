// Frees the register of a loaded value by loading it again when it is needed, which saves the store of a spill. The
// same frees a write port: a load whose result would be written in the cycle that another operation needs is issued
// again later, and its first issue becomes a nop.

#include <algorithm>

#include "codegen/scheduler/handlers.h"
#include "codegen/scheduler/membank.h"
#include "codegen/scheduler/registers.h"
#include "codegen/scheduler/release.h"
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

bool is_reissue_worth_it(const VN* load, const VN* requester) {
  if (!VN_Reissuable(load)) return false;
  // A value that only leaves the trace would need a register again just for that.
  auto will_read = [](const VN* reader) {
    return !reader->scheduled && (reader->trace_stat || VN_Is_Argument(reader));
  };
  if (std::none_of(load->reading.begin(), load->reading.end(), will_read)) return false;
  // The requester would only have to wait for the second issue, or would read it and wait for it at once.
  return !requester || (!VN_Depends_On(load, requester, NOT_BEFORE) && requester != load->following_branch &&
                        !VN_Reads(requester, load));
}

// Whether the first issue can be undone without a trace of it: nothing has read its result, and no branch that leaves
// the trace, and takes the value from its register, has issued since.
bool VN_Reissue_Candidate(const VN* vn, int now) {
  if (!is_reissue_worth_it(vn, nullptr) || !REG_Vn_Still_Holds(vn)) return false;
  if (std::any_of(vn->reading.begin(), vn->reading.end(),
                  [](const VN* reader) { return reader->scheduled && !reader->dead; }))
    return false;
  return std::none_of(vn->off_live_reading.begin(), vn->off_live_reading.end(), [&](const VN* branch) {
    return VN_Result_Pending(branch, vn->scheduled_cycle) && !VN_Result_Pending(branch, now);
  });
}

// The write into its register bank that the load has booked, and the cycle of the booking.
const resource_request* write_port_booking(const VN* load, int* cycle) {
  *cycle = VN_Is_Real_Operation(load) ? load->aux_cycle : load->scheduled_cycle;
  return ME_Find_Port_Resource(load->me, VN_Value_Bank(load)->ports[0], VN_Value_Bits(load));
}

// Only a booking that starts no earlier than the cycle being filled is given back: the cycles before it are placed.
bool books_ahead(int cycle, const resource_request* request, int now) { return request && cycle >= now; }

}  // namespace

bool VN_Reissue_Allowed_A(const VN* load, const VN* requester) {
  return P3OPT_x_mode && P3OPT_node_split_for_register_allocation && is_reissue_worth_it(load, requester);
}

bool VN_Reissue_Allowed_B(const VN* load, const VN* requester) {
  return P3OPT_x_mode && P3OPT_node_split_for_register_transfers && is_reissue_worth_it(load, requester);
}

bool VN_Reissue_Allowed_C(const VN* load, int now) {
  return P3OPT_x_mode && P3OPT_node_split_for_register_allocation && VN_Reissue_Candidate(load, now);
}

VN* SCH_Reissue_Duplicate(VN* load) {
  VN* source = VN_Copy_Source(load);
  VN* again = DT_SpliceReIssuedVn(source);
  // The second issue finds its address where the first found it.
  for (VN* operand : again->operands)
    if (LOC_Is_Register(operand->location)) REG_Mark_Held(operand);
  for (const VN_EDGE edge : source->constrained.snapshot())
    SCH_Wait_For(edge.vn(), again, VN_Constraint_Kind(source, edge.vn()));
  if (VN_Is_Load(source)) SCH_Pending_Load_Add(again);
  return again;
}

void SCH_Reissue_Rewire(const sch_cycle_state& clock, VN* again, VN* load, VN* reader) {
  int booked_at = 0;
  const resource_request* write = write_port_booking(load, &booked_at);
  SCH_Wait_For(again, reader);
  SCH_Wait_For(load->following_branch, again);
  SCH_Hand_Over(clock, load, again);
  if (load->me == ME_NOP) {
    // The first issue writes nothing now.
    if (books_ahead(booked_at, write, clock.SCH_current_cycle)) RES_Release(booked_at, write);
    MEMBANK_Unnote_Access(clock, load, load->scheduled_cycle);
  }
  // The second issue stays before the call that follows it, unless a reader of it is that call or comes before it. A
  // call that may write what the load reads follows the first issue, and so the second, already.
  if (CG_Routine().TS_heuristic == TS_BASIC_BLOCK) return;
  VN* call = again->following_call;
  if (!call || call->scheduled || VN_Constraint_Kind(again, call) >= NOT_BEFORE) return;
  for (const VN* later : again->reading)
    if (later == call || later->following_call == call) return;
  SCH_Wait_For(call, again);
}

void SCH_Reissue_For(const sch_cycle_state& clock, VN* reader, VN* load) {
  SCH_Reissue_Rewire(clock, SCH_Reissue_Duplicate(load), load, reader);
}

bool SCH_Reissue_For_Reader(const sch_cycle_state& clock, VN* load, VN* reader) {
  if (!load->constant && !VN_Reissue_Allowed_A(load, reader)) return false;
  SCH_Reissue_For(clock, reader, load);
  return true;
}

VN* SCH_Reissue_Vn(VN* load) { return SCH_Reissue_Duplicate(load); }

bool SCH_Split_For_Write_Port(const sch_cycle_state& clock, VN* vn, const ME* bank, const resource_request* write) {
  if (!P3OPT_x_mode || !P3OPT_node_split_for_register_allocation || !P3OPT_node_split_for_write_resources) return false;
  const int now = clock.SCH_current_cycle;
  const int size = ME_Registers_For_Bits(bank, VN_Value_Bits(vn)), urgency = VN_Min_Rd_Number(vn);
  auto splittable = [&](const VN* occupant) {
    return VN_Reissue_Allowed_C(occupant, now) && urgency < VN_Min_Rd_Number(occupant) &&
           occupant->scheduled_cycle != now;
  };
  for (int number = 0; number + size <= bank->register_count; number += size) {
    const LOC group = LOC_Make_Register_Of_Bank(bank, number, size);
    if (REG_Busy_Until(group) != LAST_CYCLE) continue;
    const int count = REG_Distinct_Occupant_Count(group);
    VN* split[2] = {};
    int cycles[2] = {};
    const resource_request* writes[2] = {};
    int splits = 0;
    for (int n = 0; n < count; n++) {
      VN* occupant = REG_Nth_Distinct_Occupant(group, n);
      if (!occupant || !splittable(occupant)) continue;
      int cycle = 0;
      const resource_request* booking = write_port_booking(occupant, &cycle);
      if (!books_ahead(cycle, booking, now)) continue;
      if (RES_Fits_Without(now, write, cycle, booking)) return SCH_Reissue_For(clock, vn, occupant), true;
      if (splits < 2) split[splits] = occupant, cycles[splits] = cycle, writes[splits] = booking;
      splits++;
    }
    if (count == 2 && splits == 2 && RES_Fits_Without_Two(now, write, cycles[0], writes[0], cycles[1], writes[1])) {
      for (VN* occupant : split) SCH_Reissue_For(clock, vn, occupant);
      return true;
    }
  }
  return false;
}
