// What reaches what inside a loop, as if its fences were not there.
#pragma once

#include <vector>

#include "il/qloop.h"

// Those in the loop only.
std::vector<STAT*> VEC_Real_Definitions(const QLOOP* loop, const TUSE* use);
// Also those behind the loop.
std::vector<const TUSE*> VEC_Real_Uses(const QLOOP* loop, const TDEF* def);

// Whether the statement is a memory operation that reads the temp only in a list that describes a subscript: neither
// as the value that it stores nor in its address.
bool STAT_Uses_As_Data(const STAT* stat, const VALUE* temp);
