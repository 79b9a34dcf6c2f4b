// Turns a trace into value nodes: brings in what the code above has left, chains each read of a value to the node that
// defines it, and carries the live values out.

#include <algorithm>

#include "codegen/scheduler/register_choice.h"
#include "codegen/scheduler/registers.h"
#include "codegen/scheduler/release.h"
#include "codegen/valuenodes/builder.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/edit.h"
#include "codegen/valuenodes/loc_set.h"

namespace {

// Whether every value that enters the trace has its entry locations.
bool entries_are_known = false;

// A value's arrival reads nothing in the DAG, but keeps a slot for the node that a later pass may put before it.
constexpr int ENTRY_DEF_SLOTS = 1;

// The construction state of a new trace: its lists and facts empty, and the ordering of its nodes begun. The lists
// keep their capacity from the trace before, which spares a trace the growth of each of them.
void dag_TraceBegin(trace_dag& dag) {
  DAG_Begin_Ordering();
  trace_dag fresh;
  DAG_Node_Arrays_Begin();
  for (auto list : {&trace_dag::dag_roots, &trace_dag::dag_leaves}) {
    (dag.*list).clear();
    (fresh.*list).swap(dag.*list);
  }
  dag = std::move(fresh);
}

void note_entry_locations(const def_use_list* entry) {
  for (const auto& [value, loc] : entry->entries) {
    dag_record* record = DAG_Record_Of_Value(value);
    const LOC location = LOC_Resolve(loc);
    const bool in_register = LOC_Is_Register(location);
    if (in_register) DAG_Postpone_Asm_Register(location);
    LIST_Push(record->entry_locations, location, P3MEM_Scheduler_Pool);
    LIST_Push(record->entry_ready_cycles, in_register ? REG_Busy_Until_Before_Call(location) : 0, P3MEM_Scheduler_Pool);
  }
}

// A node is tracked all at once, so it can only be at the front already.
void note_reader(LIST<VN*>& readers, VN* vn) {
  if (readers.empty() || readers.front() != vn) LIST_Push(readers, vn, P3MEM_Scheduler_Pool);
}

// With room for `capacity` operands when it is made.
VN* exit_use_of(VALUE* value, int capacity) {
  dag_record* record = DAG_Record_Of_Value(value);
  if (!record->exit_use) {
    VN* use = record->exit_use = DC_CreateVn(VN_USE, std::max(capacity, 1));
    use->value = value;
    DAG_Add_Value_Operand(use, value);
  }
  return record->exit_use;
}

// A value that the prologue saves leaves by the epilogue, and gets none.
VN* DAG_Exit_Use_Open(VALUE* value) {
  const dag_record* record = DAG_Record_Of_Value(value);
  if (const LOC home = DAG_Record_Get_Location(record)) REG_Claim_Read_Home(home);
  if (record->exit_use) return record->exit_use;
  VN* use = exit_use_of(value, record->entry_reader_count + 2);
  VN_Set_Open(use, true);
  return use;
}

void create_exit_uses(const def_use_list* list) {
  for (const auto& entry : list->entries) DAG_Count_Exit_Location(entry.value);
  for (const auto& [value, loc] : list->entries) dag_CreateExitUseVn(value, LOC_Resolve(loc));
}

void DAG_Set_Call_And_Branch_Followers() {
  VN *call = nullptr, *branch = nullptr;
  const Span<VN*> nodes = DAG_Node_Array();
  for (size_t at = nodes.size(); at-- > 0;) {
    VN* vn = nodes[at];
    vn->following_call = call;
    vn->following_branch = branch;
    if (branch) VN_Inc_Branch_Predecessors_Left(branch);
    if (VN_Is_Call_Like(vn)) {
      call = vn;
    } else if (vn->trace_stat && VN_Has_Property(vn, OPER_PROP_TRANSFER)) {
      branch = vn;
      vn->branch_predecessors_left = 0;
    }
  }
}

// A thread-local address stays even if it is dead, since it is a link in the chain of calls.
void DAG_Remove_Dead_Definitions() {
  static std::vector<VN*> work;  // empty between calls, kept for its capacity
  for (VN* start : VN_Store().VN_table) {
    if (start->dead || !VN_Is_Dead_Definition(start)) continue;
    for (work = {start}; !work.empty();) {
      VN* vn = work.back();
      work.pop_back();
      if (vn->dead || !VN_Is_Dead_Definition(vn) || VN_Is_Call_Like(vn)) continue;
      vn->dead = true;
      VN_Remove_From_Dag(vn);
      for (VN* operand : vn->operands.reversed()) work.push_back(operand);
    }
  }
}

void dag_TraceEnd(trace_dag& dag) {
  VN_Link_Dag_Lists();
  DAG_Set_Call_And_Branch_Followers();
  DAG_Finish_Ordering();
  if (!TSCG_Trace().dag_estimating) DAG_Remove_Dead_Definitions();

  for (VN* vn : VN_Store().VN_table) {
    if (vn->operands.empty() && vn->constraining.empty()) dag.dag_roots.push_back(vn);
    if (vn->reading.empty() && vn->constrained.empty()) dag.dag_leaves.push_back(vn);
    if (vn->is(VN_DEF)) vn->following_call = dag.dag_first_call;
    if (vn->is(VN_USE)) vn->preceding_call = dag.dag_last_call;
  }
  std::reverse(dag.dag_roots.begin(), dag.dag_roots.end());
  std::reverse(dag.dag_leaves.begin(), dag.dag_leaves.end());
  REG_Note_Mask_Joining(dag.dag_mcomb_seen);
}

}  // namespace

VN* DAG_Value_Producer(VALUE* value) {
  dag_record* record = DAG_Record_Of_Value(value);
  if (record->current_def) return record->current_def;
  if (!record->entry_def) {
    VN* def = record->entry_def = DC_CreateVn(VN_DEF, ENTRY_DEF_SLOTS);
    def->value = value;
    def->constant = !VALUE_Is_Temp(value);
    def->locations = record->entry_locations;
  }
  return record->entry_def;
}

VN* DAG_Value_Producer_If_Live(VALUE* value) {
  const dag_record* record = DAG_Record_Of_Value(value);
  const bool is_absent = !record->current_def && !record->entry_def && record->entry_locations.empty();
  if (is_absent && record->vl_value_unique) return nullptr;
  return DAG_Value_Producer(value);
}

void DAG_Add_Value_Operand(VN* vn, VALUE* value) { VN_Add_Operand(vn, DAG_Value_Producer(value)); }

bool DAG_Trace_Has_Entry_List() { return entries_are_known; }

bool DAG_Track_Node(trace_dag& dag, VN* vn) {
  DAG_Node_Array_Append(vn);
  if (!VN_Is_Call_Result(vn)) {
    for (const VN* operand : vn->operands) {
      // An argument node stands between a call and the value that it passes.
      const VN* source = operand->is(VN_CALL_ARG, VN_ASM_ARG) ? operand->operands[0] : operand;
      dag_record* record = VN_Record(source);
      note_reader(record->current_readers, vn);
      if (record->def_count == 0) record->entry_reader_count++;
    }
  }
  for (const VN* live : vn->off_live) note_reader(VN_Record(live)->off_live_readers, vn);
  if (!vn->value) return false;

  dag_record* record = VN_Record(vn);
  record->current_def = vn;
  record->def_count++;
  LIST_Free_All(record->current_readers, P3MEM_Scheduler_Pool);
  LIST_Free_All(record->off_live_readers, P3MEM_Scheduler_Pool);
  return true;
}

void DAG_Count_Exit_Location(VALUE* value) { DAG_Record_Of_Value(value)->exit_location_count++; }

int DAG_Exit_Location_Count(VALUE* value) { return DAG_Record_Of_Value(value)->exit_location_count; }

void dag_CreateExitUseVn(VALUE* value, LOC location) {
  const dag_record* record = DAG_Record_Of_Value(value);
  VN* use = exit_use_of(value, record->exit_location_count);
  if (!LIST_Add_Unique(use->locations, location, P3MEM_Scheduler_Pool)) return;
  if (LOC_Is_Register(location)) REG_Claim_Use_Location(location);
}

void DAG_Create_Trace_Nodes(trace_dag& dag, const cycle_sequence* wind_down_cycles, const wind_list_state* wind,
                            const def_use_list* entry, tstat_list stats, const bit_set* live_after, bool joined,
                            const def_use_list* exit) {
  VN_Dag_Begin();
  dag_TraceBegin(dag);
  if (wind)
    for (const loc_list_entry& busy : wind->registers) REG_Busy_Until_Max(busy.location, busy.cycle);
  entries_are_known = entry;
  if (entry) note_entry_locations(entry);

  // Code that is joined to the trace's start has been scheduled already; a later statement's own mark counts from
  // the statement after it.
  TSCG_Trace().dag_trace_joined = joined || (!stats.empty() && TSTAT_Is_Joined(stats.front()) && wind_down_cycles);
  TSCG_Trace().dag_trace_joined_midway = false;
  DAG_Node_Array_Reserve(int(stats.size()));
  for (trace_stat* tstat : stats) {
    dag_CreateStatVns(dag, tstat);
    if (tstat == stats.front() || !TSTAT_Is_Joined(tstat)) continue;
    TSCG_Trace().dag_trace_joined_midway = true;
    TSCG_Trace().dag_trace_joined = true;
  }

  if (exit) {
    create_exit_uses(exit);
  } else if (live_after && live_after != CG_Routine().CG_Empty_Temp_Set) {
    for (TEMP* temp : temp_table.members(live_after)) DAG_Exit_Use_Open(temp);
  } else if (entry) {
    create_exit_uses(entry);
  }
  dag_TraceEnd(dag);
  DAG_Node_Arrays_End();
}
