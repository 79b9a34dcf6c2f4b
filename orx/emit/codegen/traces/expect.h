// Estimates how often each mi runs. An expect of 0 is one that has not been worked out yet.
#pragma once

#include "codegen/traces/mi.h"

// Also enters the mis among those that wait for a trace.
void EXPECT_Compute_Routine();
// For a copy or a reach, once it is linked.
void EXPECT_Of_New_Mi(mi* m);
// The flow into a new mi from its predecessors, by their edge probabilities; a cycle sees 1 where it closes.
void EXPECT_Flow_New(mi* m);
