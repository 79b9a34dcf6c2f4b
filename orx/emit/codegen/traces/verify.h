#pragma once

#include <vector>

#include "codegen/valuenodes/vn.h"

// The nodes of a scheduled trace that the check reads: the VN_DEF1s that bring a value in, the instructions in the
// order of their text, and the VN_USE1s that take one out. The writer of the text finds them in the walk over the
// table that it makes anyway.
struct trace_text_nodes {
  std::vector<VN*> entries;  // VN_DEF1s that take a place, in the order of their numbers
  std::vector<VN*> instructions;
  std::vector<VN*> exits;  // in the order of their numbers
};

// Stops with an internal error unless the scheduled nodes, in the order of their text, find every value that they read
// and leave every value that is needed afterwards in its place.
void SCHED_Verify_Locations(const trace_text_nodes& nodes);
