// The home in the frame that a value is given when it first has to leave its register, and keeps for the routine.
#pragma once

#include "codegen/valuenodes/vn.h"

struct VAR;

struct memory_location {
  VAR* slot = nullptr;
  VALUE* address = nullptr;  // the load-time constant
  VN* occupant = nullptr;
  memory_location* next_free = nullptr;
};

inline VALUE* LOC_Memory_Value(LOC loc) { return LOC_Memory_Slot(loc)->address; }

void SPILL_Routine_Init();
void SPILL_Trace_Init();

// The home of the node's value, counted as used once more; null when it has none.
LOC VN_Memory_Location_Ref(VN* vn);
// The same, but made if need be. The first makes the node its occupant.
LOC VN_Acquire_Memory_Location(VN* vn);
LOC VN_Value_Memory_Location(VN* vn);
// As VN_Acquire_Memory_Location, but null when a copy would stall on its memory bank in the cycle `now`.
LOC VN_Reuse_Or_Allocate_Memory_Location(VN* vn, int now);

void VN_Bind_Memory_Location(VN* vn, LOC loc);
// The occupant's value has been in its home until the cycle before `now`.
void VN_Release_Memory_Location_Occupant(VN* vn, int now);
