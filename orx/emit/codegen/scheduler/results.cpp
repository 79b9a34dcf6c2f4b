// Finds the register for the result of a node that is otherwise ready to issue.

#include "codegen/scheduler/bindings.h"
#include "codegen/scheduler/handlers.h"
#include "codegen/scheduler/membank.h"
#include "codegen/scheduler/register_choice.h"
#include "codegen/scheduler/registers.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/queries.h"

namespace {

bool wants_fixed_register(const VN* reader) {
  return (VN_Is_Argument(reader) || (reader->is(VN_USE1) && !reader->open)) && LOC_Is_Register(reader->location);
}

bool has_delayed_exit_location(const VN* vn) {
  return vn->is(VN_USE1) && !vn->open && LOC_Is_Delayed_Binding(vn->location);
}

// The kinds of reader that can steer a result, the one that counts most first.
enum reader_rank { OPERATION, ARGUMENT, COPY, FIXED_EXIT, OTHER, STORE, BEYOND_CALL };

reader_rank rank_of(const VN* vn, const VN* reader) {
  if (reader->following_call != vn->following_call && reader != vn->following_call) return BEYOND_CALL;
  if (VN_Is_Argument(reader)) return ARGUMENT;
  if (!reader->trace_stat) return reader->is(VN_USE1) && !reader->open ? FIXED_EXIT : OTHER;
  if (reader->is(VN_COPY)) return COPY;
  return VN_Has_Property(reader, OPER_PROP_STORE) && reader->operands[0] == vn ? STORE : OPERATION;
}

VN* VN_Choose_Dest_Reader(const VN* vn) {
  VN* best = nullptr;
  for (VN* reader : vn->reading)
    if (!reader->dead && (!best || rank_of(vn, reader) < rank_of(vn, best))) best = reader;
  return best;
}

// A result that only leaves the trace goes, if it can, where the value has been before.
void SCH_Choose_Dest(VN* vn) {
  if (!vn->dest_vn || !P3OPT_vox_compiler_performance) vn->dest_vn = VN_Choose_Dest_Reader(vn);
  vn->dest_me = VN_Value_Bank(vn);
  if (ME* bank = SCH_Va0_Bank_Preference(vn)) vn->dest_me = bank;
  VN* reader = vn->dest_vn;
  if (reader && has_delayed_exit_location(reader) && rank_of(vn, reader) == FIXED_EXIT)
    DAG_Location_From_Record(reader);
}

bool SCH_Use_Location(const sch_context& sch, VN* vn, LOC location) {
  const int now = sch.clock.SCH_current_cycle;
  if (REG_Free_At(location, now)) {
    REG_Hold_For_Vn(vn, location, now);
    assign_vn_location(vn, location);
    return true;
  }
  RES_Cancel();
  if (REG_Is_Held(location) && SCH_Is_Due(vn))
    VN_Wake_Location_Occupant(sch, vn, location);
  else
    SCH_Postpone(sch.clock, vn);
  return false;
}

}  // namespace

LOC VN_Required_Location(const VN* vn) {
  if (!VN_Is_Added_Copy(vn) || vn->spill) return LOC_NULL;
  const VN* first = nullptr;
  for (const VN* reader : vn->reading) {
    if (!wants_fixed_register(reader)) return LOC_NULL;
    if (!first || reader->rd_number < first->rd_number) first = reader;
  }
  return first ? first->location : LOC_NULL;
}

bool SCH_Assign_Result_Location(const sch_context& sch, VN* vn) {
  SCH_Choose_Dest(vn);
  if (const LOC required = VN_Required_Location(vn)) return SCH_Use_Location(sch, vn, required);

  const register_choice choice = REG_Reserve_For_Vn_Now(vn, sch.clock.SCH_current_cycle);
  if (choice.taken) {
    assign_vn_location(vn, choice.taken);
    return true;
  }
  RES_Cancel();
  // While the memory banks wait out a stall, an access would only be put off again: no register is taken from another
  // value for it.
  const bool stalls = vn->trace_stat && VN_Has_Property(vn, OPER_PROP_MEMREF) && MEMBANK_Stall_Pending();
  if (choice.is_worth_waiting || stalls)
    SCH_Enqueue_Vn(sch.clock, vn, sch.clock.SCH_current_cycle + 1);
  else
    VN_Choose_Register(sch, vn);
  return false;
}

void assign_vn_location(VN* vn, LOC location) {
  VN_Set_Location(vn, location, PLACED_assign_vn_location);
  if (VN_Is_Copy_From_Memory(vn) && vn->operands[0]->is(VN_DEF1))
    vn->reason_spill_restore = REASON_operand_is_def1_memloc;
  if (vn->is(VN_DEF1) && LOC_Is_Memory(location)) vn->me = nullptr;
  if (LOC_Is_Delayed_Binding(location)) return;

  for (VN* reader : vn->reading.reversed())
    if (has_delayed_exit_location(reader)) DAG_Fix_Register_Location(reader, location);
  if (vn->trace_stat || VN_Is_Call_Result(vn)) VN_Record(vn)->owner_vn = vn;
  VN_Route_Readers(vn);
}

bool VN_Needs_Register_Soon(const VN* vn, const ME* bank) {
  if (ME_Get_Registers_Left(bank) == 0) return false;
  for (const VN* reader : vn->reading.reversed()) {
    if (reader->is(VN_OPERATION, VN_CALL, VN_RETURN, VN_IGOTO, VN_ASM) && !VN_Preceding_Call_Pending(reader))
      return true;
    if (reader->is(VN_COPY) && VN_Needs_Register_Soon(reader, bank)) return true;
  }
  return false;
}
