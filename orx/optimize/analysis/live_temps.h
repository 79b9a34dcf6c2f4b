// The temps that are live at a statement. Those at the ends of a block come from INFO_LT_Compute.
#pragma once

#include "const/temp_set.h"
#include "il/flow_graph.h"

class BlockOrder;

// While on, LT_Compute first finds the short-lived temps and renames them, for good. Only for the last computation
// before code generation.
inline bool LT_short_lived_mode = false;

// Carries `live_out` back from the end of the block to just after `stop`, or with null to the block's start. These
// overwrite `result` and return it.
bit_set* STAT_Live_Temps_Walk(bit_set* result, const STAT* stop, const BBLOCK* block, const bit_set* live_out);
bit_set* STAT_Live_Temps_Before_Impl(bit_set* result, const STAT* stat);
bit_set* STAT_Live_Temps_After_Impl(bit_set* result, const STAT* stat);

// After the temp table was closed over `number`: every block's live sets drop that number and move the members past
// it down by one, as the temps did.
void LT_Close_Temp_Gap(int number);

// One step of that walk, for a caller that wants the set at every statement.
void STAT_Live_Temps_Step_Back(bit_set* live, const STAT* stat);

// Marks the temps that never outlive the block that defines them, and lets blocks share them. The statements are
// those of `order`, which renaming temps leaves as it is.
void LT_Reuse_Short_Lived_Temps(const BlockOrder& order);
