// Places a copy, which turns out to be a spill, a restore or a move between registers only when its turn comes.

#include <algorithm>

#include "codegen/machine/me_services.h"
#include "codegen/scheduler/handlers.h"
#include "codegen/scheduler/membank.h"
#include "codegen/scheduler/queues.h"
#include "codegen/scheduler/register_choice.h"
#include "codegen/scheduler/registers.h"
#include "codegen/scheduler/release.h"
#include "codegen/valuenodes/dag.h"
#include "codegen/valuenodes/edit.h"
#include "codegen/valuenodes/queries.h"
#include "codegen/valuenodes/search.h"
#include "codegen/valuenodes/spill_slots.h"
#include "util/fatal.h"

namespace {

// What a kind of copy answers: SCH_PLACED with the offsets at which its register and its last step come, or
// SCH_REQUEUED or SCH_RETRY when it cannot issue now.
struct copy_step {
  int code = SCH_PLACED;
  int register_offset = 0;
  int final_offset = 0;
};

copy_step refused(int code) { return {code}; }

// A busy request puts the copy off to the cycle in which the request fits, where that is worked out, else to the next.
int defer(const sch_cycle_state& clock, VN* vn, const resource_request* request, int& failures) {
  failures++;
  if (!P3OPT_vox_compiler_performance) return SCH_RETRY;
  SCH_Enqueue_Vn(clock, vn, RES_Find_Start_Cycle(request, clock.SCH_current_cycle + 1));
  return SCH_REQUEUED;
}

bool books(const sch_cycle_state& clock, const resource_request* request) {
  return RES_Book(request, clock.SCH_current_cycle);
}

// The request of the element that addresses the slot from the port, and the port's own: the one that is busy, or null
// when both are booked.
const resource_request* busy_address(const sch_cycle_state& clock, const me_port* port, LOC slot) {
  const ME* generator = ME_Find_Address_Element(port, LOC_Memory_Value(slot));
  if (!generator) return nullptr;
  if (!books(clock, generator->resources)) return generator->resources;
  const resource_request* path = ME_Find_Port_Resource(generator, port, generator->width);
  return books(clock, path) ? nullptr : path;
}

// Spills and restores address the frame, which the entry sets up.
bool waits_for_entry(const sch_context& sch) {
  const VN* entry = sch.dag.dag_entry_vn;
  return entry && (!entry->scheduled || entry->register_cycle > sch.clock.SCH_current_cycle);
}

bool in_call_cycle(const sch_cycle_state& clock, int length) {
  return clock.SCH_last_call_cycle == clock.SCH_current_cycle && length > 0;
}

copy_step SCH_Schedule_Spill_Copy(sch_context& sch, VN* vn) {
  const sch_cycle_state& clock = sch.clock;
  SCH_STATS& stats = SCH_Stats();
  if (waits_for_entry(sch)) return refused(SCH_RETRY);
  ME* unit = VN_Store_Unit(vn);
  if (!books(clock, unit->resources)) return refused(defer(clock, vn, unit->resources, stats.sp_fail_fu));
  const copy_step placed{SCH_PLACED, std::max(unit->latency, 1), RES_Get_Length(unit->resources)};
  if (in_call_cycle(clock, placed.final_offset)) return stats.sp_fail_call++, refused(SCH_RETRY);

  if (const int code = SCH_Assign_Result_Location(sch, vn, nullptr); code != SCH_PLACED)
    return stats.sp_fail_reg++, refused(code);
  const LOC home = vn->location;
  // The store reads the value from the bank that holds it, whichever that is.
  const LOC held = vn->operands[0]->location;
  const ME* holder = LOC_Is_Register(held) ? LOC_Bank(held) : VN_Value_Bank(vn);
  const resource_request* busy = ME_Find_Port_Resource(holder, unit->ports[0], VN_Value_Bits(vn->operands[0]));
  if (books(clock, busy)) busy = busy_address(clock, unit->ports[1], home);
  if (busy) {
    VN_Release_Memory_Location_Occupant(vn, clock.SCH_current_cycle);
    return refused(defer(clock, vn, busy, stats.sp_fail_cg));
  }

  vn->me = unit;
  stats.sp_copy_successes++;
  MEMBANK_Note_Access(clock, vn);
  return placed;
}

copy_step SCH_Schedule_Restore_Copy(sch_context& sch, VN* vn, ME* bank) {
  const sch_cycle_state& clock = sch.clock;
  SCH_STATS& stats = SCH_Stats();
  if (waits_for_entry(sch)) return refused(SCH_RETRY);
  // Loaded before its readers' turn, it would hold a register that others can use meanwhile.
  if (SCH_Restore_Can_Wait(vn) && !VN_Needs_Register_Soon(vn, bank)) return refused(SCH_RETRY);
  if (!MEMBANK_Check_Restore(clock, vn, VN_Operand_Location_Symbol(vn))) return refused(SCH_REQUEUED);
  ME* unit = VN_Load_Unit(vn);
  if (!books(clock, unit->resources)) return refused(defer(clock, vn, unit->resources, stats.res_fail_fu));
  if (const resource_request* busy = busy_address(clock, unit->ports[0], vn->operands[0]->location))
    return refused(defer(clock, vn, busy, stats.res_fail_cg));
  const me_port* port = bank->ports[0];
  const resource_request* write = ME_Find_Port_Resource(unit, port, VN_Value_Bits(vn));
  if (!books(clock, write)) return refused(defer(clock, vn, write, stats.res_fail_rw));

  vn->aux_cycle = clock.SCH_current_cycle;
  const copy_step placed{SCH_PLACED, unit->latency + (write ? ME_Port_Delay(unit, port, VN_Value_Bits(vn)) : 0),
                         std::max(RES_Get_Length(unit->resources), RES_Get_Length(write))};
  if (in_call_cycle(clock, placed.final_offset)) return stats.res_fail_call++, refused(SCH_RETRY);
  if (const int code = SCH_Assign_Result_Location(sch, vn, bank); code != SCH_PLACED)
    return stats.res_fail_reg++, refused(code);

  vn->me = unit;
  stats.res_copy_successes++;
  MEMBANK_Note_Access(clock, vn);
  return placed;
}

copy_step SCH_Schedule_Register_Copy(sch_context& sch, VN* vn, ME* bank) {
  const sch_cycle_state& clock = sch.clock;
  SCH_STATS& stats = SCH_Stats();
  const ME* source = VN_Get_Holding_Me(vn->operands[0]);
  // A copy put on a value that is yet to be made moves whatever the value turns out to be.
  const int bits = vn->pseudo_vmad && !vn->spill ? 0 : VN_Value_Bits(vn);
  const resource_request* path = ME_Find_Port_Resource(source, bank->ports[0], bits);
  require(path, "A copy has no way into its register.");
  if (!books(clock, path)) return refused(defer(clock, vn, path, stats.reg_fail_copy));
  const copy_step placed{SCH_PLACED, ME_Port_Delay(source, bank->ports[0], bits), RES_Get_Length(path)};
  // A busy generator is asked again in the next cycle: its request says nothing of when it is free.
  if (ME_Is_Constant_Generator(source) && !books(clock, source->resources))
    return stats.reg_fail_cg++, refused(SCH_RETRY);
  if (in_call_cycle(clock, placed.final_offset)) return stats.reg_fail_call++, refused(SCH_RETRY);

  vn->me = bank;
  const int code = SCH_Assign_Result_Location(sch, vn, bank);
  if (code != SCH_PLACED) return stats.reg_fail_reg++, refused(code);
  stats.reg_copy_successes++;
  return placed;
}

// A reload whose value has been spilled for a node waits for that node. Where the trace is to be lengthened rather
// than kept in registers, a reload from a value that lies in memory anyway, or from a value with very many reloads
// in flight, is fetched no earlier than its first reader needs it.
constexpr int MANY_RELOADS = 80;

bool is_vector_temp_in_memory(const VN* vn) { return LOC_Is_Memory(vn->location) && VN_Value_Is_Vector_Temp(vn); }

int reloads_of_spilled_values(const VN* occupant) {
  int count = 0;
  for (const VN* copy : occupant->reading)
    if (copy->is(VN_COPY) && std::any_of(copy->reading.begin(), copy->reading.end(), [](const VN* reader) {
          return reader->is(VN_COPY) && reader->dead && reader->spill && reader->spilled_vn;
        }))
      count++;
  return count;
}

bool fetches_late(const VN* occupant, const VN* reload, int reloads) {
  const bool temp_in_memory = occupant->is(VN_COPY) && LOC_Is_Memory(occupant->location) &&
                              VN_Has_Temp_Value(occupant) && !VN_Value_Is_Vector_Temp(occupant);
  return (temp_in_memory || (occupant->is(VN_DEF1) && reloads >= MANY_RELOADS)) && !reload->enqueued &&
         !reload->scheduled && !reload->dead;
}

}  // namespace

void SCH_Merge_Into_Occupant(sch_context& sch, VN* vn, VN* occupant) {
  const sch_cycle_state& clock = sch.clock;
  const int generation = ++VN_Store().VN_search_generation;
  for (VN* reader : occupant->reading) reader->search_mark = generation;
  SCH_Hand_Over(clock, vn, occupant);

  const bool is_spill = vn->is(VN_COPY) && vn->spill && vn->spilled_vn;
  const int reloads =
      P3OPT_trace_length_extension && is_spill && occupant->is(VN_DEF1) && is_vector_temp_in_memory(occupant)
          ? reloads_of_spilled_values(occupant)
          : 0;
  const Span<VN*> readers = occupant->reading.snapshot();
  for (auto at = std::make_reverse_iterator(readers.end()); at != std::make_reverse_iterator(readers.begin()); ++at) {
    VN* reader = *at;
    if (reader->search_mark == generation) continue;
    // Unless the node for which the value was spilled reads the reload itself.
    if (is_spill && VN_Is_Added_Copy(reader) && !VN_Is_Reachable(reader, vn->spilled_vn)) {
      VN_Add_Constraint(reader, vn->spilled_vn, NOT_BEFORE);
      if (P3OPT_trace_length_extension && fetches_late(occupant, reader, reloads)) VN_First_Reading(occupant, reader);
    }
    if (vn->spill && LOC_Is_Memory(occupant->location) && VN_Is_Added_Copy(reader) && !reader->call_restore)
      reader->rd_number = NO_RD_NUMBER;
    SCH_Reconsider(clock, reader);
  }
  VN_Kill(clock, vn);

  VN* source = vn->is(VN_COPY) ? vn->operands[0] : nullptr;
  // A copy that was made only to be spilled has done nothing that anyone reads.
  if (source && VN_Is_Added_Copy(source) && VN_Readers_Distinct(source, 1) && source->off_live_reading.empty()) {
    source->me = ME_NOP;
    source->register_cycle = source->final_cycle = source->scheduled_cycle;
  }
  SCH_Retire_Dead_Vn(sch, vn);
  if (source && source->readers_left == 0) VN_Release_Location(source);
}

// The copy's kind is its destination's: memory for a spill, a bank for a restore when its source lies in memory, or
// for a move between registers. A copy into the bank that holds its source, which the bank cannot do, is not needed.
void SCH_Schedule_Copy(sch_context& sch, VN* vn) {
  sch_cycle_state& clock = sch.clock;
  if (vn->dead) return SCH_Retire_Dead_Vn(sch, vn);
  if (VN* supplier = vn->spill ? SCH_Standing_Supplier(sch, vn) : nullptr)
    return SCH_Merge_Into_Occupant(sch, vn, supplier);

  RES_Begin();
  const int code = SCH_Choose_Dest(clock, vn);
  if (code == SCH_REQUEUED) return SCH_Rollback();
  if (code == SCH_RETRY) return SCH_Retry_Next_Cycle(clock, vn);
  ME* const dest = vn->dest_me;
  VN* source = vn->operands[0];
  // A value leaves its bank no earlier than it can be read there.
  if (dest && (!vn->pseudo_vmad || vn->spill) &&
      clock.SCH_current_cycle < source->register_cycle + ME_Get_Issue_Latency(dest))
    return SCH_Retry_Next_Cycle(clock, vn);
  copy_step step;
  if (!dest) {
    step = SCH_Schedule_Spill_Copy(sch, vn);
  } else if (VN_Is_Copy_From_Memory(vn)) {
    step = SCH_Schedule_Restore_Copy(sch, vn, dest);
  } else if (dest == VN_Get_Holding_Me(source) && !ME_Port_Path_Open(dest, dest->ports[0], VN_Value_Bits(vn))) {
    const Span<VN*> readers = vn->reading.snapshot();
    for (auto at = std::make_reverse_iterator(readers.end()); at != std::make_reverse_iterator(readers.begin()); ++at) {
      VN* reader = *at;
      VN_Move_Reader(vn, source, reader, VN_Find_Operand(reader, vn));
      VN_Decrement_Predecessors_Left(reader);
      SCH_Make_Ready(clock, reader, clock.SCH_current_cycle);
    }
    VN_Move_Off_Live_Readings(vn, source);
    vn->dead = true;
    SCH_Retire_Dead_Vn(sch, vn);
    return SCH_Rollback();
  } else {
    step = SCH_Schedule_Register_Copy(sch, vn, dest);
  }
  if (step.code == SCH_PLACED) return SCH_Commit_Scheduled(clock, vn, step.register_offset, step.final_offset);
  // A copy that the search for a register has put on a value, refused in its turn, empties the register by a spill
  // instead when it is tried again.
  if (vn->pseudo_vmad && !vn->spill) {
    vn->pseudo_vmad = false;
    vn->spill = vn->vacate = true;
  }
  if (step.code == SCH_REQUEUED) return SCH_Rollback();
  SCH_Retry_Next_Cycle(clock, vn);
}
