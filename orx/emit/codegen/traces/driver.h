// The trace scheduler: schedules a routine trace by trace, and writes it.
#pragma once

#include <string>

#include "codegen/traces/schedule_record.h"
#include "codegen/traces/trace_stat.h"

void cg_process_init();
void TSCG_Schedule_Routine();
// Forgets the nodes and registers of the last DAG.
void cg_trace_init();
// The scheduler has placed a call whose result can be read from that cycle on: the register-state unit takes it as the
// call point, and the routine's own registers leave those that the trace's delayed bindings may still take. The node
// is not read.
void CG_Note_Cycle_And_Subtract_Set(const VN* vn, int cycle);
// Ends the trace in every unit, without a schedule to show, and begins it again: after a trial DAG.
void cg_trace_restart();

// Writes the scheduled routine, region by region, with the labels, line markers and jumps that its layout needs
// (emit_routine.cpp).
void EMIT_Process_Begin();
void EMIT_Process_End();
// Numbers the routine's labels from 0.
void EMIT_Routine_Begin();
void EMIT_Routine();
void EMIT_Routine_Hook();

// What the trace in hand is scheduled from.
struct trace_context {
  // The scheduled code that it starts below, and that which it runs into. All fields are null where there is none.
  location_reach wind_down, wind_up;
  bool wind_down_joined = false, wind_up_joined = false;
  std::vector<trace_stat*> stats;
  const bit_set* live_before = nullptr;
  const bit_set* live_after = nullptr;
};

// ---- trace_dumps.cpp; all write to the information file

void TSCG_Trace_Context_Dump(const trace_context& context);
// The schedule dumps show every record of the routine so far: each is noted once its trace is scheduled.
void TSCG_Forget_Schedule_Records();
void TSCG_Note_Schedule_Record(const SCHEDULE_RECORD* schedule);
std::string TSCG_Schedule_Records_Dump();
// Only the cycles that are not empty.
std::string TSCG_Schedule_Records_Json();
// The two halves of one object.
void TSCG_Trace_Json_Begin(const trace_context& context);
void TSCG_Trace_Json_Dump();
