// Places the nodes in which values enter and leave the trace. A VN_DEF1 has no instruction: the location that it is
// given is where the code above has to leave the value, so it must have been unused since the trace began.

#include <algorithm>

#include "codegen/scheduler/bindings.h"
#include "codegen/scheduler/handlers.h"
#include "codegen/scheduler/register_choice.h"
#include "codegen/scheduler/registers.h"
#include "codegen/valuenodes/dag.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/edit.h"
#include "codegen/valuenodes/queries.h"
#include "codegen/valuenodes/spill_slots.h"

namespace {

// A value that goes round a loop leaves the trace where it came in.
void sch_CloseInductionTempUse1(const VN* def1, LOC location) {
  const VN* use = VN_Record(def1)->exit_use;
  if (!use) return;
  for (VN* exit : use->operands) {
    const bool matches = exit->me ? !exit->location : LOC_Is_Memory(exit->location);
    if (!exit->open || exit->me != def1->me || !matches || exit->predecessors_left == 0) continue;
    VN_Set_Location(exit, location, PLACED_sch_CloseInductionTempUse1);
    VN_Set_Open(exit, false);
    if (LOC_Is_Register(location))
      REG_Claim_Use_Location(location);
    else
      exit->me = nullptr;
    return;
  }
}

// Until when the code above keeps busy the place in which the value enters.
int entry_ready_cycle(const VN* def1, LOC bound) {
  const dag_record* record = VN_Record(def1);
  auto cycle = record->entry_ready_cycles.begin();
  for (LOC location : record->entry_locations) {
    if (LOC_Resolve(location) == bound) return std::max(*cycle, 0);
    ++cycle;
  }
  return 0;
}

VN* home_occupant(const VN* vn) {
  const dag_record* record = VN_Record(vn);
  return DAG_Record_Has_No_Memory_Location(record) ? nullptr : LOC_Memory_Slot(record->memory_location)->occupant;
}

// One more place in which a value is from the start.
VN* new_scheduled_def1(const trace_dag& dag, VN* def) {
  VN* def1 = splice_new_reading_vn(def, VN_DEF1);
  def1->following_call = dag.dag_first_call;
  def1->predecessors_left = 0;
  def1->scheduled = true;
  VN_Dec_Readers_Left(def);
  return def1;
}

// A value that a loop does not change need not be stored in every iteration: the code above leaves it in its home in
// memory, and so does every round of the loop, which is told so by an exit that leaves it there.
VN* SCH_NS_CreateMemDef1ForOpenLoopInvariant(const sch_context& sch, VN* vn) {
  dag_record* record = VN_Record(vn);
  VN* entry = record->entry_def;
  if (!TSCG_Trace().TSCG_loop_trace || record->def_count != 0 || !entry || !entry->locations.empty() ||
      VN_Value_Is_Special_Register_Temp(vn))
    return nullptr;

  VN* def1 = new_scheduled_def1(sch.dag, entry);
  VN_Set_Open(def1, true);
  VN_Set_Location(def1, VN_Acquire_Memory_Location(def1), PLACED_SCH_NS_CreateMemDef1ForOpenLoopInvariant);
  if (VN* exit = record->exit_use) {
    VN* use1 = splice_new_reading_vn(def1, VN_USE1);
    VN_Set_Open(use1, true);
    use1->preceding_call = sch.dag.dag_last_call;
    VN_Add_Reader(use1, exit);
    SCH_Enqueue_Vn(sch.clock, use1, sch.clock.SCH_current_cycle);
  }
  return def1;
}

// A constant that its generator makes, a location fixed before the trace, or the fixed register of the value.
bool has_settled_location(const VN* def, const VN* def1) {
  if (def->constant && ME_Is_Constant_Generator(def1->me)) return true;
  if (!def1->open && !LOC_Is_Delayed_Binding(def1->location)) return true;
  return VN_Value_Is_Special_Register_Temp(def) && VN_Special_Register_Bank(def, def1->me);
}

// The earliest cycle that the preassignment gave a reader in the trace; 2147483647 when only exits read it.
int earliest_reader_cycle(const VN* def1) {
  int earliest = LAST_CYCLE;
  for (const VN* reader : def1->reading)
    if (!reader->is(VN_USE1)) earliest = std::min(earliest, reader->bug_cycle);
  return earliest;
}

}  // namespace

// A binding that is settled is made at once. One that the trace reads waits for its turn, and the first call waits
// for it, since the call may destroy the registers that it could take. One that only exits read takes what the trace
// leaves unused, and one that nothing needs keeps its own location.
void SCH_Schedule_Live_In_Def(sch_context& sch, VN* def) {
  def->scheduled = true;
  def->scheduled_cycle = def->register_cycle = def->final_cycle = 0;
  if (VN_Has_Temp_Value(def)) DAG_Record_Set_Owner_Vn(VN_Record(def), def);
  for (VN* def1 : def->reading.reversed()) {
    VN_Decrement_Predecessors_Left(def1);
    if (has_settled_location(def, def1)) {
      SCH_Schedule_Def1(sch, def1);
    } else if (!DAG_Readers_Need_Location(def1)) {
      assign_vn_location(def1, def1->location);
      SCH_Mark_Scheduled(sch.clock, def1, 0, 0);
    } else if (earliest_reader_cycle(def1) == LAST_CYCLE) {
      SCH_Enqueue_Vn(sch.clock, def1, LAST_CYCLE);
    } else {
      if (sch.dag.dag_first_call) VN_Add_Constraint(sch.dag.dag_first_call, def1, 0);
      SCH_Enqueue_Vn(sch.clock, def1, 0);
    }
  }
}

namespace {

// The generator from which the destination reader takes the constant.
ME* constant_generator_for(VN* vn) {
  VN* reader = P3OPT_vox_compiler_performance && vn->dest_vn ? vn->dest_vn : VN_Choose_Dest_Reader(vn);
  const int slot = reader ? VN_Find_Operand(reader, vn) : 0;
  bool reaches = false;
  ME* generator = DAG_Port_Generator(vn, reader, slot, &reaches);
  return generator ? generator : DAG_Constant_Generator(vn, reader, slot);
}

// The reader of the pointer's value that holds it in its own register.
VN* special_register_holder(const VN* vn) {
  for (VN* reader : vn->operands[0]->reading)
    if (reader != vn && VN_Special_Register_Location(reader, reader->location)) return reader;
  return nullptr;
}

// The value is held already: the node's readers are served by the holder, and it leaves the DAG.
// `held` is where: the value's home, or the fixed register.
void merge_away(sch_context& sch, VN* vn, VN* occupant, LOC held) {
  sch_CloseInductionTempUse1(vn, held);
  SCH_Merge_Into_Occupant(sch, vn, occupant);
  VN_Move_Off_Live_Readings(vn, occupant);
  VN_Remove_From_Dag(vn);
}

}  // namespace

// A constant is made where it is read, unless an open trace can keep it in a register from its start. A value whose
// place is settled is bound there, and is readable once what the code above left running has completed. An open one
// takes a register of its bank, else the memory in which the value is held already, or its home.
void SCH_Schedule_Def1(sch_context& sch, VN* vn) {
  sch_cycle_state& clock = sch.clock;
  const int now = clock.SCH_current_cycle;
  int delay = 0;
  if (vn->readers_left == 0) VN_Release_Memory_Location_Occupant(vn, now);
  if (ME_Is_Constant_Generator(vn->me)) {
    VN_Prepare_Spill_Search(vn);
  } else if (!vn->open) {
    LOC location;
    if (LOC_Is_Delayed_Binding(vn->location)) {
      location = DAG_Choose_Register_Location(vn);
    } else {
      location = VN_Bind_Location(vn, LOC_Resolve(vn->location), now);
      // Where the value's home already has an occupant, the node shares it: both read the same memory.
      if (!location) location = VN_Acquire_Memory_Location(vn);
      delay = entry_ready_cycle(vn, location);
      sch_CloseInductionTempUse1(vn, location);
    }
    assign_vn_location(vn, location);
  } else if (vn->operands[0]->constant) {
    LOC taken;
    if (TSCG_Trace().TSCG_has_wind_down_state || sch.dag.dag_entry_vn ||
        !(taken = REG_Choose_For_Me(vn, now).taken())) {
      vn->me = constant_generator_for(vn);
      VN_Prepare_Spill_Search(vn);
    } else {
      assign_vn_location(vn, taken);
    }
  } else {
    LOC location = REG_Choose_For_Me(vn, now).taken();
    if (!location) {
      const LOC home = VN_Memory_Location_Ref(vn);
      VN* occupant = home ? LOC_Memory_Slot(home)->occupant : nullptr;
      VN* special_holder = nullptr;
      if (!occupant && VN_Value_Is_Special_Register_Temp(vn)) occupant = special_holder = special_register_holder(vn);
      if (occupant && occupant != vn)
        return merge_away(sch, vn, occupant, occupant == special_holder ? occupant->location : home);
      location = VN_Acquire_Memory_Location(vn);
    }
    sch_CloseInductionTempUse1(vn, location);
    assign_vn_location(vn, location);
  }
  SCH_Mark_Scheduled(clock, vn, delay, delay);
}

// An open exit leaves where its operand is, even for a value with a register of its own: nothing has moved it into
// that register, and the code after the trace would read one that does not hold it.
void schedule_use1(VN* vn) {
  if (vn->open) VN_Set_Location(vn, vn->operands[0]->location, PLACED_schedule_use1);
  for (VN* use : vn->reading.reversed())
    if (VN_Decrement_Predecessors_Left(use) == 0) VN_Mark_Scheduled(use);
  vn->scheduled = true;
}

namespace {

// A DEF1 that brings the value into its fixed register, or else the copy's source.
VN* reader_in_fixed_register(VN* source, LOC fixed) {
  if (!source->is(VN_DEF1)) return source;
  for (VN* reader : source->operands[0]->reading)
    if (reader->location == fixed) return reader;
  return source;
}

}  // namespace

// In this order: the occupant of the value's home in memory, the home of a value that a loop does not change, the fixed
// register that the value never leaves. A constant is made again by its generator: it has no home to stand in.
VN* SCH_Standing_Supplier(const sch_context& sch, VN* vn) {
  if (VN* occupant = home_occupant(vn)) return occupant;
  VN* source = VN_Copy_Source(vn);
  if (!VN_Has_Temp_Value(vn)) {
    VN* def1 = new_scheduled_def1(sch.dag, source->operands[0]);
    def1->me = DAG_Constant_Generator(def1, nullptr, 0);
    return def1;
  }
  if (VN* def1 = SCH_NS_CreateMemDef1ForOpenLoopInvariant(sch, vn)) return def1;
  if (VN_Is_Stack_Pointer_Temp(vn)) return reader_in_fixed_register(source, LOC_sp);
  if (VN_Value_Is_Special_Register_Temp(vn)) return reader_in_fixed_register(source, VN_Special_Register(vn));
  return nullptr;
}
