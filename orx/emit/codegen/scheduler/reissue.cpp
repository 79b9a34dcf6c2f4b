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

// The address must come from a constant generator, or from a register that the temp still holds and that no later
// definition of the temp has taken over.
bool VN_Operand_Reissuable(VN* operand) {
  if (!VN_Has_Temp_Value(operand)) return ME_Is_Constant_Generator(operand->me);
  if (!REG_Vn_Still_Holds(operand)) return false;
  const VN* owner = VN_Record(operand)->owner_vn;
  return owner && (owner->is(VN_DEF) || owner == VN_Copy_Source(operand));
}

// A scalar load can be repeated later when nothing may have changed the memory that it read or the registers that its
// address came from.
bool VN_Reissuable(const VN* vn) {
  if (!vn->is(VN_OPERATION) || !VN_Is_Load(vn) || VN_Has_Property(vn, OPER_PROP_VECTOR)) return false;
  // A volatile object is read exactly as often as the program reads it.
  if (OPER_Is_Volatile(VN_Oper(vn))) return false;
  if (SCH_Barrier_Since(vn)) return false;
  if (!std::all_of(vn->operands.begin(), vn->operands.end(), VN_Operand_Reissuable)) return false;
  if (vn->following_call && vn->following_call->scheduled) return false;
  return !SCH_Store_Since(vn);
}

// The register is still the load's: someone occupies or holds it, and nothing has read the result.
bool VN_Reissue_Candidate(const VN* vn, int now) {
  if (!VN_Reissuable(vn)) return false;
  const LOC loc = vn->location;
  if (LOC_Is_Register(loc) && !REG_Occupant(loc) && REG_Distinct_Holder_Count(loc) == 0) return false;
  if (std::any_of(vn->reading.begin(), vn->reading.end(),
                  [](const VN* reader) { return reader->scheduled && !reader->dead; }))
    return false;
  // A branch that has left the trace since the first issue took the value from its register.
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

// The first issue writes nothing now: its write port and its place among the memory accesses are given back.
void turn_into_nop(const sch_cycle_state& clock, VN* load) {
  if (load->is(VN_OPERATION)) {
    int booked_at = 0;
    const resource_request* write = write_port_booking(load, &booked_at);
    if (books_ahead(booked_at, write, clock.SCH_current_cycle)) RES_Release(booked_at, write);
    if (VN_Has_Property(load, OPER_PROP_MEMREF)) MEMBANK_Unnote_Access(clock, load, load->scheduled_cycle);
  }
  load->me = ME_NOP;
  load->register_cycle = load->final_cycle = load->scheduled_cycle;
}

// A copy made for the first issue's value is not needed: what it would have passed on, the second issue gives.
void dissolve_copy(const sch_cycle_state& clock, VN* copy, VN* again, VN* load) {
  VN_Move_All_Readers(copy, again);
  VN_Move_Pending_Off_Live_Readings(copy, again);
  VN_Move_Off_Live_Readings(copy, load);
  SCH_Discard_Copy(clock, copy);
}

}  // namespace

bool VN_Reissue_Allowed_A(const VN* load) {
  return P3OPT_node_split_for_register_allocation && P3OPT_x_mode && VN_Reissuable(load);
}

bool VN_Reissue_Allowed_B(const VN* load) {
  return P3OPT_node_split_for_register_transfers && P3OPT_x_mode && VN_Reissuable(load);
}

bool VN_Reissue_Allowed_C(const VN* load, int now) {
  return P3OPT_node_split_for_register_allocation && P3OPT_x_mode && VN_Reissue_Candidate(load, now);
}

VN* SCH_Reissue_Duplicate(VN* load) {
  VN* source = VN_Copy_Source(load);
  VN* again = DT_SpliceReIssuedVn(source);
  // The second issue finds its address where the first found it.
  for (VN* operand : again->operands)
    if (LOC_Is_Register(operand->location)) REG_Mark_Held(operand);
  for (const VN_EDGE edge : source->constrained.snapshot())
    SCH_Wait_For(edge.vn(), again, VN_Constraint_Kind(source, edge.vn()));
  if (source->is(VN_OPERATION) && VN_Is_Load(source)) SCH_Pending_Load_Add(again);
  return again;
}

void SCH_Reissue_Rewire(const sch_cycle_state& clock, VN* again, VN* load, VN* reader) {
  const int generation = ++VN_Store().VN_search_generation;
  const Span<VN*> readers = load->reading.snapshot();
  for (auto at = std::make_reverse_iterator(readers.end()); at != std::make_reverse_iterator(readers.begin()); ++at) {
    VN* later = *at;
    if (later->search_mark == generation || later->scheduled) continue;
    later->search_mark = generation;
    SCH_Remove_From_Queue(later);
    if (later->is(VN_COPY) && !later->trace_stat) dissolve_copy(clock, later, again, load);
  }
  VN_Move_Unscheduled_Readers(load, again);
  VN_Move_Pending_Off_Live_Readings(load, again);
  SCH_Wait_For(again, reader);

  // A branch that has left the trace since the first issue reads its register on the way out, so the first issue
  // writes it even when nothing on the trace reads it any more.
  const bool leaves_with_it = VN_Off_Live_Reading_Pending(load, load->scheduled_cycle);
  if (!VN_Has_Live_Reading(load) && !leaves_with_it) turn_into_nop(clock, load);
  if (load->readers_left == 0) {
    VN_Release_Location(load);
    if (load->reading.empty()) {
      load->dead = true;
      if (CG_Routine().TS_heuristic != TS_BASIC_BLOCK && load->me != ME_NOP && !leaves_with_it)
        turn_into_nop(clock, load);
    }
  }
  SCH_Reconsider(clock, again);
  if (CG_Routine().TS_heuristic == TS_BASIC_BLOCK) return;

  // The second issue stays before the call that follows it, unless the call, or a reader that stands before it,
  // waits for it already.
  VN* call = again->following_call;
  if (!call || call->scheduled || VN_Constraint_Kind(again, call) != NO_CONSTRAINT) return;
  for (const VN* later : again->reading)
    if (later == call || later->following_call == call) return;
  SCH_Wait_For(call, again);
}

void SCH_Reissue_For(const sch_cycle_state& clock, VN* reader, VN* load) {
  SCH_Reissue_Rewire(clock, SCH_Reissue_Duplicate(load), load, reader);
}

bool SCH_Reissue_For_Reader(const sch_cycle_state& clock, VN* load, VN* reader) {
  if (VN_Has_Temp_Value(load) && !VN_Reissue_Allowed_A(load)) return false;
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
