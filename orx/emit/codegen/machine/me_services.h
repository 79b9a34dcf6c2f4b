// Finds the machine elements for a node: the unit of an opcode, and what a spill or a restore runs on.
#pragma once

#include "codegen/machine/me.h"

// The first unit of the opcode that accepts the node; or null.
ME* OC_Find_Unit(const VN* vn, OPCODE opcode);

// The units that move the node's value to and from memory. Port 0 of a store unit takes the value and port 1 the
// address; port 0 of a load unit takes the address.
ME* VN_Store_Unit(const VN* vn);
ME* VN_Load_Unit(const VN* vn);

// The constant generator that brings the address of a slot to the port; or null.
ME* ME_Find_Address_Element(const me_port* port, VALUE* address);
ME* VN_Spill_Address_Me(const ME* unit, const VN* spill);
ME* VN_Restore_Address_Me(const VN* restore, const ME* unit);

// ---- A node remembered with an element, for the length of one search. Searches must not overlap: the latest
// generation governs, whichever a caller passes.

int ME_MARK_Begin();
inline void ME_MARK_End(int) {}
bool ME_MARK_Is_Set(const ME* me, int generation);
inline VN* ME_MARK_Get(int, const ME* me) { return me->holder; }
void ME_MARK_Set(int generation, ME* me, VN* vn);

// ---- A node remembered with an element for the length of one generation, which the next generation forgets without
// anything being cleared. Apart from the marks above, so that a search by marks may run inside a generation.

int HEAP_Next_Generation();
inline void HEAP_Noop(int) {}
bool HEAP_Me_Is_Current(const ME* me);
void HEAP_Me_Stamp(ME* me, VN* vn);
inline VN* HEAP_Me_Entry(const ME* me) { return me->heap_entry; }
