// A definition is available where every path has passed it, and neither its temp nor any temp that its statement read
// has been written since. The sets at the starts of blocks, rtc_in, come from INFO_RTC_Compute, over TDEF numbers.
#pragma once

#include "il/flow_graph.h"

// Whether the definition is available at the start of the block.
bool RTC_In_Contains(const BBLOCK* block, const TDEF* tdef);

// Overwrites `result` with the definitions that are available just before the statement, and returns it.
bit_set* RTC_Before_Stat(bit_set* result, const STAT* stat);
