/*
 * Schedules a routine trace by trace and has the result written. TSCG_Schedule_Routine prepares
 * the blocks, builds the mis with their expects, and calls schedule_next_trace until the picker
 * finds nothing; then it numbers the dummies, removes empty mis, builds the regions and emits
 * them. For each trace, a trace_context gathers the code at both ends, the statements and the live
 * sets, and generate_trace turns it into a DAG and then a schedule record. The steps share state
 * through CG_Routine, TSCG_Trace and memory pools that last for a trace or a routine, so their
 * order matters.
 */
#include "codegen/traces/driver.h"

#include <algorithm>

#include "codegen/phase3.h"
#include "codegen/machine/resources.h"
#include "codegen/scheduler/registers.h"
#include "codegen/scheduler/scheduler.h"
#include "codegen/stat_queries.h"
#include "codegen/traces/aregion.h"
#include "codegen/traces/compensation.h"
#include "codegen/traces/expect.h"
#include "codegen/traces/picker.h"
#include "codegen/valuenodes/dag.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/dump.h"
#include "codegen/valuenodes/loc_set.h"
#include "codegen/valuenodes/spill_slots.h"
#include "const/temp_set.h"
#include "optimize_phases.h"
#include "source_info/position.h"
#include "util/streams.h"

namespace {

// ---- The routine

// An edge needs an mi to end at, also where it leads to nothing but empty blocks.
void fill_empty_dead_ends() {
  for (const BBLOCK* block : BBLOCK_table) {
    if (BBLOCK_Is_Empty(block)) continue;
    for (BBLOCK* succ : block->succs) {
      if (BBLOCK_First_Stat_From(succ)) continue;
      OPER* nothing = OPER_Create(OP_NOP);
      nothing->position = UNKNOWN_POSITION;
      // The nop goes into the successor itself, so a later edge into the same block finds it and
      // adds no second one.
      BBLOCK_Append_Stat(succ, new_stat(nothing));
    }
  }
}

// Finding the loops may add blocks, so it comes first.
void require_analyses() {
  require_phase_info(INFO_QLOOP_Compute);
  // The picker's then-clause test and the suppression of rejoin copies ask which statements dominate others.
  if (P3OPT_ts_pick_then_clause_for_trace || P3OPT_suppress_rejoin_compensation ||
      P3OPT_suppress_rejoin_comp_loops_with_branches) {
    require_phase_info(INFO_DOM_Compute);
    require_phase_info(INFO_DOM_Reverse_Dominate_Compute);
  }
  require_phase_info(INFO_LT_Compute);
}

// The prologue and epilogue save and restore those of them that are preserved.
void TSCG_Clear_Used_Scalar_Registers() { CG_Routine().callee_saved_used.reset(); }

void cg_routine_init() {
  CG_Routine().CG_Empty_Temp_Set = BITSET_New_Empty(0, P3MEM_Routine_Temp_Set_Pool);
  CG_Routine().CG_parameter_values.clear();
  for (auto& registers : CG_Routine().CG_assigned_registers) registers.reset();
  CG_Routine().CG_vreg_registers.reset();
  inline_math_count = 0;
  DAG_Routine_Tables();
  VN_Routine_Init();
  DAG_Routine_Reset_Linkage();
  DAG_Routine_Values_Init();
  SPILL_Routine_Init();
  SCH_Routine_Init();
  COMP_Routine_Init();
  SCH_Stats_Reset();
}

// Runs after EMIT_Routine, because the labels made while writing lie in P3MEM_Work_Pool, which is
// released here. The units close and the graph is emptied before their pools go.
void cg_routine_fini() {
  COMP_Routine_Fini();
  SCH_Routine_Fini();
  VN_Routine_Fini();
  MI_Routine_Graph() = {};
  AREGION_Routine_Fini();
  for (pool_record* pool : {&P3MEM_Scheduler_Pool, &P3MEM_Trace_Temp_Set_Pool, &P3MEM_Work_Pool, &P3MEM_List_Cell_Pool,
                            &P3MEM_Routine_Temp_Set_Pool, &P3MEM_Mi_Pool, &P3MEM_Trace_Pool})
    pool_release(*pool);
  cg_routine_index++;
}

// ---- One trace

void note_statements(trace_context& context) {
  static mi_vector order;  // kept for its capacity
  context.stats.reserve(TS_Trace_Length());
  for (mi* m : TS_Trace_Mis(order))
    if (MI_Is_Uncompact(m)) context.stats.push_back(TSTAT_Of_Mi(m));
  // Both sets start as the routine's shared empty set, so a trace with no uncompact mi still hands
  // the DAG a set and not null.
  context.live_before = context.live_after = CG_Routine().CG_Empty_Temp_Set;
  TSCG_Trace().TSCG_ends_in_back_edge = false;
  if (context.stats.empty()) return;

  trace_stat *first = context.stats.front(), *last = context.stats.back();
  TSTAT_Set_First(first, true);
  TSTAT_Set_Last(last, true);
  // An indirect goto outside structured code, or a return, must stay last in the schedule.
  TSTAT_Set_Must_End(last, last->mi->is_unstructured_igoto || last->mi->is_return);
  TSCG_Trace().TSCG_ends_in_back_edge = MI_Is_Back_Edge(last->mi);
  // Only the dumps get a real live_before; otherwise it stays the empty set, so scheduling must
  // not rely on it.
  if (P3OPT_cg_debug || P3OPT_trace_dump)
    context.live_before = MI_Live_Before(first->mi, TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool));
  // Lies in a pool that schedule_next_trace rewinds, so the context is good for this trace only.
  context.live_after = MI_Live_After(last->mi, TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool));
}

// Needs a picked trace, as both end mis are read unchecked. An end that is no reach leaves its
// location_reach null, which means there is no scheduled code on that side.
trace_context trace_context_of_current_trace() {
  const mi *first = TS_First_Trace_Mi(), *last = TS_Last_Trace_Mi();
  trace_context context;
  if (MI_Is_Split_Reach(first)) {
    context.wind_down = *first->reach;
    context.wind_down_joined = MI_Is_Join(first);
  }
  if (MI_Is_Join_Reach(last)) {
    context.wind_up = *last->reach;
    context.wind_up_joined = MI_Is_Join(last);
  }
  note_statements(context);
  // Any edge from the last mi to the first makes a loop trace, including a single mi that is its
  // own successor.
  TSCG_Trace().TSCG_loop_trace = std::find(last->succs.begin(), last->succs.end(), first) != last->succs.end();
  TSCG_Trace().TSCG_has_wind_down_defs = context.wind_down.def_use;
  TSCG_Trace().TSCG_has_wind_down_state = context.wind_down.wind_state;
  return context;
}

SCHEDULE_RECORD* generate_trace(const trace_context& context) {
  const location_reach &above = context.wind_down, &below = context.wind_up;
  if (P3OPT_cg_debug) TSCG_Trace_Context_Dump(context);
  if (P3OPT_trace_dump) TSCG_Trace_Json_Begin(context);
  DAG_Trace_Init();
  static trace_dag dag;  // kept for the capacity of its lists; nothing of it outlives the trace
  DAG_Create_Trace_Nodes(dag, above.schedule, above.wind_state, above.def_use, context.stats, context.live_after,
                         context.wind_up_joined, below.def_use);
  DAG_Trace_Begin(dag);
  build_value_nodes(dag, above.wind_state);
  const sch_cycle_state clock = schedule_trace(dag, above.wind_state);
  SCHEDULE_RECORD* schedule =
      build_schedule_record(clock, above.schedule, above.wind_state, below.schedule, below.wind_state);
  SCHED_Keep_Routine_Record(schedule);
  // Prints from the DAG, so it has to come before DAG_Trace_End.
  if (P3OPT_cg_print_components) SCH_Print_Scheduled_Components(dag);
  DAG_Trace_End();
  return schedule;
}

SCHEDULE_RECORD* TSCG_Generate_Current_Trace() { return generate_trace(trace_context_of_current_trace()); }

void cg_trace_units_fini() {
  REG_Trace_Fini();
  RES_Trace_Fini();
}

void cg_trace_fini(const SCHEDULE_RECORD* schedule) {
  cg_trace_units_fini();
  SCH_Print_Stats(schedule->clock);
}

// Returns false once the picker has no trace left, which ends the routine's loop. The pools are
// rewound before cg_trace_init, so whatever the last trace put there is gone from here on.
bool schedule_next_trace() {
  pool_rewind(P3MEM_Scheduler_Pool);
  pool_rewind(P3MEM_Trace_Temp_Set_Pool);
  pool_rewind(P3MEM_Trace_Pool);
  cg_trace_init();
  if (!TS_Pick_Trace()) return false;

  SCHEDULE_RECORD* schedule = TSCG_Generate_Current_Trace();
  COMP_Place_Trace_Compensation(schedule);
  TSCG_Note_Schedule_Record(schedule);
  if (P3OPT_ts_debug) fputs(TSCG_Schedule_Records_Dump().c_str(), info_output_file);
  // Completes the object that TSCG_Trace_Json_Begin opened in generate_trace.
  if (P3OPT_trace_dump) TSCG_Trace_Json_Dump();
  cg_trace_fini(schedule);
  SCHED_Release_Cycles(schedule);
  TS_Release_Trace_Mis();
  return true;
}

// ---- After the last trace

void TSCG_Number_Dummy_Mis() {
  // Numbering goes on from the last trace. With the counter at 7 and two entry dummies, they get 8
  // and 9, and the exit dummy gets 11.
  for (mi* entry : MI_Routine_Graph().entry_dummies) entry->schedule_number = ++TSCG_Trace().TSCG_trace_number;
  if (MI_Routine_Graph().exit_dummy)
    MI_Routine_Graph().exit_dummy->schedule_number = TSCG_Trace().TSCG_trace_number += 2;
}

// An endless loop needs its jump, and a branch needs a label, which the exit dummy never gets.
bool must_stay(const mi* m) {
  auto branches_to_it = [&](const mi* pred) {
    // The edge to the last successor is the fall-through and needs no branch. Successors {m, x}
    // give 1 > 0, a branch; {x, m} give 1 > 1, none; {m, m} give 2 > 1, a branch.
    return std::count(pred->succs.begin(), pred->succs.end(), m) > (MI_Last_Successor(pred) == m);
  };
  if (m->succs.front() == MI_Routine_Graph().exit_dummy)
    return std::any_of(m->preds.begin(), m->preds.end(), branches_to_it);
  return m->succs.front() == m;
}

// In the order of the routine's list, newest first, which is that of their numbers from the highest down.
mi_vector empty_mis() {
  const mi_graph& graph = MI_Routine_Graph();
  mi_vector empties;
  if (graph.empty_deleted) {
    for (mi* m : routine_mis())
      if (m->empty) empties.push_back(m);
    return empties;
  }
  // Sorts a copy, so the graph's own list keeps its order.
  std::vector<std::pair<int, mi*>> numbered = graph.empties;
  std::sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [number, m] : numbered) empties.push_back(m);
  return empties;
}

// Bypassing an mi edits the lists of its neighbours alone, so a successor's list of predecessors may be held until
// the walk comes to that successor, or to an indirect jump, which edits its successors' lists in place.
void TSCG_Remove_Empty_Mis() {
  for (mi* m : empty_mis()) {
    // must_stay reads the predecessors of m, so bypasses still held for it are applied first.
    MI_Settle_Bypasses_Into(m);
    // The recorded list may name an mi that is no longer empty, hence the second look at the flag.
    if (!m->empty || must_stay(m)) continue;
    if (m->is_igoto) {
      MI_Settle_Bypasses();
      // The predecessor now ends in the indirect jump. Without the flag, emission would check its
      // edges against its branches and could add a jump to its last successor.
      m->preds.front()->is_igoto = true;
      MI_Bypass_Up(m);
    } else {
      // Tags are written as labels of their mi, so they move to the successor before this one
      // goes; indirect gotos then still find them.
      MI_Move_Tags(m->succs.front(), m);
      MI_Bypass_Held(m);
    }
    MI_Delete(m);
  }
  // Region building and emission read the edge lists next, so nothing may stay held.
  MI_Settle_Bypasses();
}

}  // namespace

void cg_process_init() {
  // Machine types above 1 use model 1: 0 stays 0, and 3 becomes 1.
  Machine_Model_Select(std::min<int>(GLOB_machine_type, 1), GLOB_machine_clusters);
  ME_Immediate_Bounds_Init();
  DAG_Build_Reserved_Register_Sets();
  DAG_Process_Init();
  DAG_Register_Lists_Init();
  SCH_Process_Init();
  SPILL_Process_Init();
}

void cg_trace_init() {
  VN_Trace_Init();
  SCH_Trace_Init();
  SPILL_Trace_Init();
}

void CG_Note_Cycle_And_Subtract_Set(const VN*, int cycle) {
  REG_Set_Call_Cycle(cycle);
  DAG_Trace_Remove_Registers(VN_Current_Routine_Regs());
}

// Rewinds no pool, unlike schedule_next_trace, so the picked trace and the live sets of its
// context outlast the trial.
void cg_trace_restart() {
  cg_trace_units_fini();
  cg_trace_init();
}

void TSCG_Schedule_Routine() {
  TSCG_Clear_Used_Scalar_Registers();
  require_analyses();
  fill_empty_dead_ends();
  TS_Routine_Begin();
  AREGION_Init_List();
  TSCG_Forget_Schedule_Records();
  EMIT_Routine_Begin();
  TSCG_Build_Routine_Mis();
  // Fills the buckets from which the picker takes its seeds, so it needs the mis built and must
  // precede the first trace.
  EXPECT_Compute_Routine();
  cg_routine_init();
  TS_Hoist_Tags();
  TS_Prepare_Tagged_Joins();

  while (schedule_next_trace()) continue;

  TSCG_Number_Dummy_Mis();
  // Comes before the regions are built, since emission decides on jumps by comparing an mi's last
  // successor with the next mi in the layout.
  TSCG_Remove_Empty_Mis();
  AREGION_Build_All();
  PHASE2_Output_Routine_Symbols();
  EMIT_Routine();
  cg_routine_fini();
  TS_Routine_End();
  EMIT_Routine_Hook();
}
