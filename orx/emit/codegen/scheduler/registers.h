// The registers as the scheduler sees them: who occupies each, and until when.
#pragma once

#include "codegen/machine/loc.h"

// The location is busy at least until that cycle.
void REG_Busy_Until_Max(LOC loc, int cycle);
int REG_Busy_Until_Before_Call(LOC loc);

// Keeps other values away: from the usual register of a value that the trace reads, and from a register in which a
// value must leave the trace.
void REG_Claim_Read_Home(LOC loc);
void REG_Claim_Use_Location(LOC loc);

inline bool REG_Location_Has_Preserved(LOC loc) {
  return LOC_Is_Register(loc) && (LOC_Bank(loc)->preserved_registers & LOC_Register_Bits(loc));
}
