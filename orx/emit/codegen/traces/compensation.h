// Puts the schedule of a trace in the place of its mis, and repairs the edges that enter and leave it.
#pragma once

#include "codegen/traces/mi.h"
#include "codegen/traces/schedule_record.h"

void COMP_Place_Trace_Compensation(SCHEDULE_RECORD* schedule);

// ---- suppression.cpp: an entering path that has itself left the trace may find work done that it would repeat

struct trace_exit {
  mi* reach;
  int position;  // of its branch
};

// What is known about one entering path.
struct comp_record {
  mi* reach = nullptr;
  mi_vector exits;   // the split reaches from which it comes, if it comes only from this trace
  mi_vector region;  // the mis on the way
  mi_vector suppressed;
};

// The trace's schedule as compact mis, a cycle each and the tail, and the trace in order.
struct comp_schedule {
  const SCHEDULE_RECORD* schedule;
  const mi_vector& compact_chain;
  const mi_vector& trace_order;
};

// Forgets the candidates of the last trace; the new one has `length` cycles.
void COMP_Candidates_Init(int length);
// Of the mis that start in a cycle from `first` on that the path to the join at cycle `join` has run, or in the straight
// run of cycles above it, the one that runs most often, and of equal ones the first in the trace; null if none.
const mi* COMP_Find_Dominating_Candidate(const comp_schedule& trace, int first, int join);

// Takes out of `copies`, the mis that the path through `dummy` into `target` at cycle `join_cycle` has missed, those
// whose results it can bring along. `earlier` are the records of the joins above.
comp_record COMP_Suppress_Copies(mi_vector& copies, const mi* dummy, mi* reach, const mi* target, int join_cycle,
                                 const comp_schedule& trace, const std::vector<trace_exit>& exits,
                                 const std::vector<comp_record>& earlier);
