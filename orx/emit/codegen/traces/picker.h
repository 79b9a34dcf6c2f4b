// Chooses the traces: paths through the mis that wait, the most often run first.
#pragma once

#include <string>

#include "codegen/traces/mi.h"

// A split reach can only begin it, and a join reach only end it. Its order is the backward list from its last mi to
// its first, then the forward list. The lists are made in the trace pool by each pick.
struct picked_trace {
  mi_list* forward = nullptr;   // the seed and each mi added below it, in trace order
  mi_list* backward = nullptr;  // each mi added above the seed, the nearest to it first
  mi_list* reissued = nullptr;  // the copies of its mis made while it is scheduled
  int calls = 0;
  int vector_accesses = 0;
};

// The trace in hand.
picked_trace& TS_Current_Trace();
// Its mis so far, and the first and the last in trace order; some mi must be on it.
int TS_Trace_Length();
mi* TS_First_Trace_Mi();
mi* TS_Last_Trace_Mi();
// Fills `order` with its mis in trace order, and gives it back.
mi_vector& TS_Trace_Mis(mi_vector& order);

// The heuristic in force for the routine, from the settings.
void TS_Choose_Heuristic();
void TS_Routine_Begin();
void TS_Routine_End();

// The mis that wait for a trace, one bucket for each expect among them: at least one member each, in the order they
// entered, and the buckets newest first. An mi's expect does not change while it waits.
struct expect_bucket {
  mi* first = nullptr;
  mi* last = nullptr;
  int count = 0;
  expect_bucket* previous = nullptr;
  expect_bucket* free_link = nullptr;
  float expect = -1;  // while free
  expect_bucket* next = nullptr;
};

void EXPECT_BUCKET_Insert(mi* m);
void EXPECT_BUCKET_Remove(mi* m);
// Makes sure that a bucket is free.
void EXPECT_BUCKET_Refill();

// Fills TS_Current_Trace() and numbers it; its length, 0 when no mi is left.
int TS_Pick_Trace();
// Once the schedule has taken their place in the graph.
void TS_Release_Trace_Mis();

// ---- For picking by blocks

enum trace_direction { TRACE_DOWN, TRACE_UP };

// Some mi must be waiting.
mi* TS_Choose_Seed();
void TS_Add_To_Trace(mi* m, trace_direction direction);
// The mi that may extend the trace that way, over an edge that is more probable than that; or null.
mi* TS_Next(trace_direction direction, float least_probability = -1);
// The candidates below and above an mi.
mi* TS_Forward_Next(const mi* m);
mi* TS_Backward_Next(const mi* m);

// Whether the trace, ending in the first, may take the second.
using extension_test = bool (*)(const mi* end, const mi* next);
// Takes the mi without a test, then each next candidate that passes it; gives the first candidate not taken.
mi* TS_Extend_Forward(mi* m, extension_test test);
mi* TS_Extend_Backward(mi* m, extension_test test);

void TS_Pick_Simulated();
void TS_Forget_Simulation();
// Around a pick that may run a trial DAG: the close discards it and starts the trace's state afresh.
void TS_Simulation_Pool_Open();
void TS_Simulation_Pool_Close();

// ---- Tags, before the first trace

void TS_Hoist_Tags();
void TS_Prepare_Tagged_Joins();

// ---- Text

std::string TS_Trace_Mi_Format(const mi* m);
std::string TS_Trace_Format(int trace_number);
std::string TS_Trace_Stats_Format();
// For a debugger: the straight run around the mi.
void TS_Block_Dump(mi* member);
