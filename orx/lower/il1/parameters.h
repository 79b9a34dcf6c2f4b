// Where a routine finds its parameters.
#pragma once

struct STAT;

// Rewrites an ENTRY to have one parameter for each 8-byte slot, moves the parameters' variables into their slots, and
// stores there what arrives in registers.
void IL1_Lay_Out_Parameters(STAT* entry);
