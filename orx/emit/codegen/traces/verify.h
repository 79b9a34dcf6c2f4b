#pragma once

#include "codegen/valuenodes/vn.h"

// Stops with an internal error unless the scheduled nodes, in the order of their text, find every value that they read
// and leave every value that is needed afterwards in its place.
void SCHED_Verify_Locations(Span<VN* const> instructions);
