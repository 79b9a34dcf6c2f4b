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
  mi_list exits;   // the split reaches from which it comes, if it comes only from this trace
  mi_list region;  // the mis on the way
  mi_list suppressed;
};

// Takes out of `copies`, the mis that the path through `dummy` has missed, those whose results it can bring along.
// `earlier` are the records of the joins above.
comp_record COMP_Suppress_Copies(mi_list& copies, const mi* dummy, mi* reach, int join_position, const mi_list& order,
                                 const std::vector<trace_exit>& exits, const std::vector<comp_record>& earlier);
