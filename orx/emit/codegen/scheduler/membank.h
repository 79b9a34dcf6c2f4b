// Keeps accesses that would stall on a memory bank apart.
#pragma once

#include <vector>

struct VAR;

// Whether a spill may store to the slot in the current cycle.
bool MEMBANK_Check_Slot(const VAR* slot);
// The slots of the spills and restores with which an access in the current cycle could conflict.
std::vector<const VAR*> MEMBANK_Recent_Spill_Slots();
