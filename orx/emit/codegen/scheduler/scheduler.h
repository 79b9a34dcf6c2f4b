// The list scheduler, which also allocates the registers.
//
// What it leaves behind: every node is scheduled, and at most one that has text issues in a cycle. Nothing issues
// between a branch and its register_cycle. The results of a call have the call's scheduled_cycle. A branch keeps live
// only nodes that were placed before it, or statements that have moved below it.
#pragma once

#include "codegen/traces/boundary.h"
#include "codegen/valuenodes/dag.h"

void SCH_Process_Init();
// Before the DAG of the routine's first trace is built.
void SCH_Routine_Init();
// Nothing of the scheduler outlives a trace, so there is nothing to do.
void SCH_Routine_Fini();
// Before the DAG of each trace is built, also of one that is only estimated.
void SCH_Trace_Init();

// `wind` is what the code above has left running, or null. Returns the clock as the last node left it.
sch_cycle_state schedule_trace(const trace_dag& dag, const wind_list_state* wind);

// At the end of a trace, with the clock that its schedule record keeps; prints only under
// P3OPT_cg_collect_statistics.
// Only while the statistics are collected.
void SCH_Stats_Reset();
void SCH_Print_Stats(const sch_cycle_state& clock);
