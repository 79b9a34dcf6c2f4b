// A definition is available where every path has passed it, and neither its temp nor any temp that its statement read
// has been written since. The sets at the starts of blocks, rtc_in, come from INFO_RTC_Compute.
//
// Required as an info, it follows every definition, and a set is over TDEF numbers. A reader that asks about the
// definitions of a few statements requires it through RTC_Require_For and asks through RTC_In_Contains: rtc_in and the
// sets of RTC_Before_Stat then hold only those, numbered from 0 in the order of their TDEF numbers. The dump of rtc_in
// always has them all.
#pragma once

#include <vector>

#include "il/flow_graph.h"

// Makes INFO_RTC_Compute valid, following at least the definitions of `stats`.
void RTC_Require_For(const std::vector<const STAT*>& stats);

// Whether the definition, which the computation followed, is available at the start of the block.
bool RTC_In_Contains(const BBLOCK* block, const TDEF* tdef);

// Overwrites `result` with the definitions that are available just before the statement, and returns it.
bit_set* RTC_Before_Stat(bit_set* result, const STAT* stat);

// One step of that walk, for a caller that wants the set at every statement.
void RTC_Step_Over(bit_set* available, const STAT* stat);
