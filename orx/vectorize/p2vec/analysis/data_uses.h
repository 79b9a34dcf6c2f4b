// Whether a memory operation reads a temp only to describe a subscript.
#pragma once

#include "il/qloop.h"

// Whether the statement is a memory operation that reads the temp only in a list that describes a subscript: neither
// as the value that it stores nor in its address.
bool STAT_Uses_As_Data(const STAT* stat, const VALUE* temp);
