// A definition is available where every path has passed it, and neither its temp nor any temp that its statement read
// has been written since. Sets are over TDEF numbers; those at the starts of blocks come from INFO_RTC_Compute.
#pragma once

#include "il/flow_graph.h"

// Overwrites `result` with the definitions that are available just before the statement, and returns it.
bit_set* RTC_Before_Stat(bit_set* result, const STAT* stat);

// One step of that walk, for a caller that wants the set at every statement.
void RTC_Step_Over(bit_set* available, const STAT* stat);
