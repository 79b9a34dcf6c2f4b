// A routine with one block whose statements are added by hand, and the DAG of the trace that they make.
#pragma once

#include "codegen/valuenodes/dag.h"

#include <deque>

#include "../routine_fixture.h"
#include "codegen/machine/resources.h"
#include "codegen/scheduler/bindings.h"
#include "codegen/scheduler/handlers.h"
#include "codegen/scheduler/membank.h"
#include "codegen/scheduler/queues.h"
#include "codegen/scheduler/registers.h"
#include "codegen/scheduler/scheduler.h"
#include "codegen/valuenodes/builder.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/classify.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/delayed_binding.h"
#include "codegen/valuenodes/dump.h"
#include "codegen/valuenodes/edit.h"
#include "codegen/valuenodes/queries.h"
#include "codegen/valuenodes/search.h"
#include "codegen/valuenodes/spill_slots.h"
#include "symtab/routine_state.h"
#include "util/scoped_value.h"

// The code generator's machine, set up afresh for each test, and the pools of its nodes given back after it.
class SchedulerTest : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    PHASE2_Reset_Routine_State();
    GLOB_machine_type = GLOB_MACHINE_TYPE_CORVALE_1;
    Machine_Model_Select(GLOB_machine_type, 1);
    DAG_Build_Reserved_Register_Sets();
    SCH_Process_Init();
  }

  void TearDown() override {
    // Teardown runs in reverse of SetUp: the node tables are finished while the pools are still
    // there, and the base fixture goes last.
    VN_Routine_Fini();
    pool_release(P3MEM_Scheduler_Pool);
    pool_release(P3MEM_Work_Pool);
    RoutineTest::TearDown();
  }
};

class Dag : public SchedulerTest {
 protected:
  void SetUp() override {
    SchedulerTest::SetUp();
    // Starts with no register marked, so a bit that a test finds set here after building its DAG
    // comes from that test's own statements.
    CG_Routine().callee_saved_used.reset();
    block = new_bblock();
    base = temp(DTYPE_P64);
  }

  // The returned pointer stays good while more statements are added, since a deque does not move
  // its elements when it grows at the end; clearing tstats ends it. Its cg_ptr is of use only
  // after a build.
  trace_stat* add(OPER* op) {
    tstats.emplace_back().stat = append(block, op);
    return &tstats.back();
  }
  // Base, displacement 0 and index 0 are the same for every variable, so two of these addresses
  // differ in their variable alone.
  memory_address address(VAR* var) const { return memory_address(var, base).displaced(number(0)).indexed(number(0)); }
  trace_stat* load(VALUE* dest, VAR* var) { return add(OPER_New_Load({OP_LD2, TC_SI64}, dest, address(var))); }
  trace_stat* store(VALUE* value, VAR* var) { return add(OPER_New_Store({OP_ST2, TC_SI64}, value, address(var))); }
  // Reads the one value in both operand slots, so the node depends on a single value but counts as
  // two reads of it.
  trace_stat* sum(VALUE* dest, VALUE* a) { return add(OPER_New_Binary({OP_ADD, TC_SI64}, dest, a, a)); }
  // Takes no arguments, gives no results and has a fresh temp as its target, so no value links it
  // to other statements: what orders it is an ordering edge.
  trace_stat* call() { return add(OPER_New_Call(OP_LCALL_AU, temp(DTYPE_P64), {}, {})); }

  static TEMP* vector() {
    TEMP* value = temp(DTYPE_F64);
    value->vector_reg = true;
    return value;
  }

  // The set is sized by the temps that exist now, so make the temps first. An empty list gives an
  // empty set, not null.
  static bit_set* set_of(std::initializer_list<TEMP*> temps) {
    bit_set* set = BITSET_New_Empty(TEMP_Count(), P3MEM_Work_Pool);
    for (const TEMP* each : temps) BITSET_Add(set, each->number);
    return set;
  }

  // A result that is neither listed here nor read is dead: after sum(unused, x) and build({x}),
  // the sum's node is marked dead.
  trace_dag build(std::initializer_list<TEMP*> live_after = {}, const def_use_list* entry = nullptr,
                  const def_use_list* exit = nullptr) {
    return build_with(set_of(live_after), entry, exit);
  }

  // Without a live-after set, for instance.
  trace_dag build_with(const bit_set* live_after, const def_use_list* entry, const def_use_list* exit,
                       const cycle_sequence* scheduled_above = nullptr) {
    DAG_Routine_Tables();
    VN_Routine_Init();
    SCH_Routine_Init();
    DAG_Routine_Values_Init();
    SPILL_Routine_Init();
    TSCG_Trace().TSCG_trace_number = 1;
    VN_Trace_Init();
    SCH_Trace_Init();
    DAG_Trace_Init();
    // The trace comes from tstats alone. Clearing it between rounds starts an empty trace,
    // although the block keeps the earlier statements.
    std::vector<trace_stat*> stats;
    for (trace_stat& each : tstats) stats.push_back(&each);
    trace_dag dag;
    DAG_Create_Trace_Nodes(dag, scheduled_above, nullptr, entry, stats, live_after, false, exit);
    return dag;
  }

  // True for a path through other nodes too, not only for a direct edge. The later statement comes
  // first in the arguments.
  static bool follows(const trace_stat* later, const trace_stat* earlier) {
    return VN_Is_Reachable(earlier->cg_ptr, later->cg_ptr);
  }

  BBLOCK* block;
  TEMP* base;
  std::deque<trace_stat> tstats;
};
