// The flow graph seen statement by statement.
#pragma once

#include <vector>

#include "il/flow_graph.h"

inline int CG_Count_Entry_Blocks() { return LIST_Length(entry_bblocks); }
std::vector<STAT*> CG_Collect_Entry_Stats();

inline int STAT_Successor_Count(const STAT* stat) { return stat->next ? 1 : LIST_Length(stat->bblock->succs); }

// One for each successor, looking through empty blocks. Null where those lead nowhere, or round in a circle.
std::vector<STAT*> STAT_Collect_Successors(const STAT* stat);
