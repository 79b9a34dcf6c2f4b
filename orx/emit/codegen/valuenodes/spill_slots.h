// The home in the frame that a value is given when it first has to leave its register, and keeps for the routine.
#pragma once

#include "codegen/valuenodes/vn.h"

struct VAR;

struct memory_location {
  VAR* slot = nullptr;
  VALUE* address = nullptr;  // the load-time constant
  VN* occupant = nullptr;
  memory_location* next = nullptr;  // in the routine's list of them all
  memory_location* next_free = nullptr;
  LOC own = MEMLOC_Tag(this);
};

inline VN* LOCMEM_Get_Occupant(LOC loc) { return LOC_Memory_Slot(loc)->occupant; }
inline VAR* LOCMEM_Get_Value(const memory_location* record) { return record->slot; }

inline VN_TYPE VN_Get_Type(const VN* vn) { return vn->type; }
inline VALUE* VN_Get_Value(const VN* vn) { return vn->value; }
// The width in bits of the node's value.
inline int VN_Get_Value_Width(const VN* vn) { return DTYPE_Width(vn->value->dtype); }

inline VALUE* LOC_Memory_Value(LOC loc) { return LOC_Memory_Slot(loc)->address; }

void SPILL_Process_Init();
void SPILL_Routine_Init();
void SPILL_Trace_Init();

// Binds the node to a slot and stores its location word in `out`. `now` is the cycle in which a copy is to store to
// it, or NO_CYCLE for a node that needs a home whatever the banks; false when the copy would have to wait.
bool SPILL_Allocate(VN* vn, LOC* out, int now);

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
