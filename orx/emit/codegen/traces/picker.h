// Chooses the traces: paths through the mis that wait, the most often run first.
#pragma once

#include <deque>
#include <string>

#include "codegen/traces/mi.h"

// A split reach can only begin it, and a join reach only end it.
struct picked_trace {
  std::deque<mi*> mis;
  mi_list reissued;  // made while it is scheduled
  int calls = 0;
  int vector_accesses = 0;
};

// The trace in hand.
picked_trace& TS_Current_Trace();

void TS_Routine_Begin();

// The mis that wait, by expect. An mi's expect does not change while it is among them.
void EXPECT_BUCKET_Insert(mi* m);
// For a caller that has found already whether a back edge enters the mi.
void EXPECT_BUCKET_Insert(mi* m, bool loop_head);
void EXPECT_BUCKET_Remove(mi* m);

// Fills TS_Current_Trace() and numbers it. False when no mi is left.
bool TS_Pick_Trace();
// Once the schedule has taken their place in the graph.
void TS_Release_Trace_Mis();

// ---- For picking by blocks

enum trace_direction { TRACE_DOWN, TRACE_UP };

// Some mi must be waiting.
mi* TS_Choose_Seed();
void TS_Add_To_Trace(mi* m, trace_direction direction);
// The mi that may extend the trace that way, over an edge that is more probable than that; or null.
mi* TS_Next(trace_direction direction, float least_probability = -1);

void TS_Pick_Simulated();
void TS_Forget_Simulation();

// ---- Tags, before the first trace

void TS_Hoist_Tags();
void TS_Prepare_Tagged_Joins();

// ---- Text

std::string TS_Trace_Mi_Format(const mi* m);
std::string TS_Trace_Format();
std::string TS_Trace_Stats_Format();
// For a debugger: the straight run around the mi.
void TS_Block_Dump(mi* member);
