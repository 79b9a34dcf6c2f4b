// Where a routine finds its parameters.
#pragma once

struct STAT;

// Arguments are passed in slots of this size, in registers and in the argument area alike.
constexpr int ARGUMENT_SLOT_BYTES = 8;

// Rewrites an ENTRY to have one parameter for each 8-byte slot, moves the parameters' variables into their slots, and
// stores there what arrives in registers.
void IL1_Lay_Out_Parameters(STAT* entry);
