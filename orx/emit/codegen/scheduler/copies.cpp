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
#include "codegen/valuenodes/spill_slots.h"
#include "util/fatal.h"

namespace {

bool book_address(const sch_cycle_state& clock, VN* vn, const me_port* port, LOC slot, int& failures) {
  const ME* generator = ME_Find_Address_Element(port, LOC_Memory_Value(slot));
  return !generator ||
         (SCH_Book_Or_Defer(clock, vn, generator->resources, &failures) &&
          SCH_Book_Or_Defer(clock, vn, ME_Find_Port_Resource(generator, port, generator->width), &failures));
}

// Null when the store has to wait for its memory bank.
LOC SCH_Assign_Memory_Location(const sch_cycle_state& clock, VN* vn) {
  const LOC home = VN_Memory_Location_Ref(vn);
  if (!home) {
    const LOC slot = VN_Reuse_Or_Allocate_Memory_Location(vn, clock.SCH_current_cycle);
    if (!slot) SCH_Retry_Next_Cycle(clock, vn);
    return slot;
  }
  if (!MEMBANK_Check_Store_Location(clock, vn, LOC_Memory_Slot(home)->slot)) return RES_Cancel(), LOC_NULL;
  VN_Bind_Memory_Location(vn, home);
  return home;
}

// Spills and restores address the frame, which the entry sets up.
bool waits_for_entry(const sch_context& sch, VN* vn) {
  const VN* entry = sch.dag.dag_entry_vn;
  if (!entry || (entry->scheduled && entry->register_cycle <= sch.clock.SCH_current_cycle)) return false;
  SCH_Retry_Next_Cycle(sch.clock, vn);
  return true;
}

void SCH_Schedule_Spill_Copy(sch_context& sch, VN* vn) {
  sch_cycle_state& clock = sch.clock;
  if (waits_for_entry(sch, vn)) return;
  ME* unit = VN_Store_Unit(vn);
  if (!SCH_Book_Or_Defer(clock, vn, unit->resources, &SCH_Stats().sp_fail_fu)) return;
  if (!SCH_Clear_Of_Call(clock, vn, SCH_Stats().sp_fail_call)) return;

  const LOC home = SCH_Assign_Memory_Location(clock, vn);
  if (!home) return void(SCH_Stats().sp_fail_reg++);
  const resource_request* read = ME_Find_Port_Resource(VN_Value_Bank(vn), unit->ports[0], VN_Value_Bits(vn));
  if (!SCH_Book_Or_Defer(clock, vn, read, &SCH_Stats().sp_fail_cg) ||
      !book_address(clock, vn, unit->ports[1], home, SCH_Stats().sp_fail_cg))
    return VN_Release_Memory_Location_Occupant(vn, clock.SCH_current_cycle);

  vn->me = unit;
  assign_vn_location(vn, home);
  SCH_Stats().sp_copy_successes++;
  MEMBANK_Note_Access(clock, vn);
  SCH_Commit_Scheduled(clock, vn, std::max(unit->latency, 1), RES_Get_Length(unit->resources));
}

void SCH_Schedule_Restore_Copy(sch_context& sch, VN* vn) {
  sch_cycle_state& clock = sch.clock;
  ME* unit = VN_Load_Unit(vn);
  const me_port* port = VN_Value_Bank(vn)->ports[0];
  const resource_request* write = ME_Find_Port_Resource(unit, port, VN_Value_Bits(vn));
  if (waits_for_entry(sch, vn)) return;
  // Loaded before its readers' turn, it would hold a register that others can use meanwhile.
  if (SCH_Restore_Can_Wait(vn) && !VN_Needs_Register_Soon(vn, VN_Value_Bank(vn)))
    return SCH_Retry_Next_Cycle(clock, vn);
  if (!MEMBANK_Check_Restore(clock, vn, VN_Operand_Location_Symbol(vn))) return;
  if (!SCH_Book_Or_Defer(clock, vn, unit->resources, &SCH_Stats().res_fail_fu)) return;
  if (!book_address(clock, vn, unit->ports[0], vn->operands[0]->location, SCH_Stats().res_fail_cg)) return;
  if (!SCH_Book_Or_Defer(clock, vn, write, &SCH_Stats().res_fail_rw) ||
      !SCH_Clear_Of_Call(clock, vn, SCH_Stats().res_fail_call))
    return;
  if (!SCH_Assign_Result_Location(sch, vn)) return void(SCH_Stats().res_fail_reg++);

  vn->me = unit;
  vn->aux_cycle = clock.SCH_current_cycle;
  SCH_Stats().res_copy_successes++;
  MEMBANK_Note_Access(clock, vn);
  SCH_Commit_Scheduled(clock, vn, unit->latency + (write ? ME_Port_Delay(unit, port, VN_Value_Bits(vn)) : 0),
                       std::max(RES_Get_Length(unit->resources), RES_Get_Length(write)));
}

// Failing another register, the value goes to memory after all.
bool assign_refuge(const sch_cycle_state& clock, VN* vn) {
  const LOC refuge = REG_Reserve_Refuge(vn, clock.SCH_current_cycle);
  if (!refuge) {
    vn->vacate = false;
    SCH_Retry_At(clock, vn, clock.SCH_current_cycle);
    return false;
  }
  vn->spill = false;
  assign_vn_location(vn, refuge);
  return true;
}

void SCH_Schedule_Register_Copy(sch_context& sch, VN* vn) {
  sch_cycle_state& clock = sch.clock;
  ME* bank = VN_Value_Bank(vn);
  const ME* source = VN_Get_Holding_Me(vn->operands[0]);
  const resource_request* path = ME_Find_Port_Resource(source, bank->ports[0], VN_Value_Bits(vn));
  require(path, "A copy has no way into its register.");
  if (!SCH_Book_Or_Defer(clock, vn, path, &SCH_Stats().reg_fail_copy)) return;
  // A busy generator is asked again in the next cycle: its request says nothing of when it is free.
  if (ME_Is_Constant_Generator(source) && !RES_Book(source->resources, clock.SCH_current_cycle)) {
    SCH_Stats().reg_fail_cg++;
    return SCH_Retry_Next_Cycle(clock, vn);
  }
  if (!SCH_Clear_Of_Call(clock, vn, SCH_Stats().reg_fail_call)) return;
  if (!(vn->vacate ? assign_refuge(clock, vn) : SCH_Assign_Result_Location(sch, vn)))
    return void(SCH_Stats().reg_fail_reg++);

  vn->me = bank;
  SCH_Stats().reg_copy_successes++;
  SCH_Commit_Scheduled(clock, vn, ME_Port_Delay(source, bank->ports[0], VN_Value_Bits(vn)), RES_Get_Length(path));
}

void SCH_Merge_Into_Occupant(const sch_cycle_state& clock, VN* spill, VN* occupant) {
  VN* source = spill->operands[0];
  SCH_Hand_Over(clock, spill, occupant);
  SCH_Discard_Copy(clock, spill);
  if (source->readers_left == 0) VN_Release_Location(source, clock.SCH_current_cycle);
}

}  // namespace

void SCH_Schedule_Copy(sch_context& sch, VN* vn) {
  if (vn->dead) return SCH_Retire_Dead_Vn(sch, vn);
  if (VN* supplier = vn->spill ? SCH_Standing_Supplier(sch, vn) : nullptr)
    return SCH_Merge_Into_Occupant(sch.clock, vn, supplier);

  RES_Begin();
  const bool to_memory = vn->spill && !vn->vacate;
  // A value leaves its bank no earlier than it can be read there.
  const int readable = vn->operands[0]->register_cycle + ME_Get_Issue_Latency(VN_Value_Bank(vn));
  if (!to_memory && (!vn->pseudo_vmad || vn->spill) && sch.clock.SCH_current_cycle < readable)
    return SCH_Retry_Next_Cycle(sch.clock, vn);
  if (to_memory)
    SCH_Schedule_Spill_Copy(sch, vn);
  else if (VN_Is_Copy_From_Memory(vn))
    SCH_Schedule_Restore_Copy(sch, vn);
  else
    SCH_Schedule_Register_Copy(sch, vn);
}
