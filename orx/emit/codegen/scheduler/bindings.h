// Where the values that enter and leave a trace are put.
#pragma once

#include "codegen/valuenodes/vn.h"

// ---- bindings.cpp. Each node has a delayed binding, which is bound to a register that all its traces allow, or else
// to the value's home in memory.

// Whether a VN_DEF1 holds a pointer of its own register, is read in the trace, or must leave it in a known place.
bool DAG_Needs_Location(const VN* def1);
// Whether a reader of it is no exit, or an exit whose place is settled.
bool DAG_Readers_Need_Location(const VN* def1);
// The binding stays if the node needs no location. It holds the register that it gets from the cycle in hand on.
LOC DAG_Choose_Register_Location(VN* def1);
// The value has arrived in `location`, so it had best leave there.
void DAG_Fix_Register_Location(VN* use1, LOC location);
// Binds it only to the register that the value has had before.
void DAG_Location_From_Record(VN* use1);
// Whether all the registers of the location are allowed; then the node is bound to it, and the exits of the value
// that leave from there are numbered in the bank's turn. The second numbers the node itself instead.
bool DAG_Bind_If_Allowed(VN* vn, LOC location);
bool DAG_Bind_If_Allowed_Numbered(VN* vn, LOC location);

// ---- def1_use1.cpp

// Whether the reader's instruction can take the constant from that generator.
bool ME_Port_Reaches(const ME* generator, const VN* constant, const VN* reader, int slot);
// One that reaches the reader if there is any, and otherwise one that can load a register. The reader may be null.
ME* DAG_Constant_Generator(const VN* constant, const VN* reader, int slot);
// Of the generators that the reader's port takes constants from: the first that can deliver this one there, which
// `*reaches` says, else the first that accepts it; null when none does.
ME* DAG_Port_Generator(const VN* constant, const VN* reader, int slot, bool* reaches);
