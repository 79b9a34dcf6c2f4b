// Which free register a value gets.
#pragma once

#include <vector>

#include "codegen/valuenodes/loc_set.h"

// ---- register_orders.cpp

void REG_Process_Init();
void REG_Routine_Init();

// The scalar registers that values take, in the order in which they are tried, and those of them that calls keep.
void REG_Build_Scalar_Order();
const std::vector<LOC>& REG_Scalar_Order();
// One of those that hold the frame's links and addresses.
bool REG_Is_Fixed_Scalar(LOC loc);
// The vector registers that the intrinsic calls between the node and its readers use, in register order.
std::vector<LOC> REG_Call_Clobbered_Vector_Registers(const VN* vn);

// One bit for each register that has no fixed purpose.
uint64_t REG_Usable_Registers(const ME* bank);
// All the locations that the node may take for no particular reason, in the order in which they are tried.
const std::vector<LOC>& REG_Candidates(const VN* vn);
// Whether the DAG last built joins masks into pairs, which then keep to the high registers.
void REG_Note_Mask_Joining(bool joins);
// The vector register goes to the end of that order, so that an operation need not wait for its last reader.
void REG_Rotate_Vector_Register(LOC loc);
// The vector registers that values take, in the order in which they are tried: without the preassigned ones, and
// changed by rotation.
const std::vector<LOC>& REG_Working_Vector_Order();
// Whether the trace joins masks into pairs.
bool REG_Mask_Joining();
// Whatever the rotation setting.
void REG_Move_Vector_Register_To_End(LOC loc);

// ---- registers.cpp

const LOC_SET& REG_Destroyed_By(const VN* call);

// ---- register_choice.cpp. The node holds the register that these find.

// What a choice answers. A location that is wanted but busy is given back with its code.
enum REG_CHOICE_CODE {
  REG_CHOSEN,         // the node holds the location
  REG_NONE,           // nothing found
  REG_WANTED_BUSY,    // the location wanted is busy, or its occupant has other readers still
  REG_FREES_ITSELF,   // the location wanted frees itself at this node, but not yet: try again later
};

struct register_choice {
  REG_CHOICE_CODE code = REG_NONE;
  LOC location;
  // Null unless the node holds it.
  LOC taken() const { return code == REG_CHOSEN ? location : LOC_NULL; }
};

// In the cycle `now`, in the bank given.
register_choice REG_Reserve_For_Vn_Now(VN* vn, const ME* bank, int now);
// For a value that enters the trace: a location that no node of the trace has used yet, all its registers allowed;
// null when there is none.
LOC REG_Reserve_For_Vn(VN* def1, const ME* bank, const LOC_SET& allowed, int now);
// For a value that enters the trace in the bank of its `me`: nothing for a node without one.
register_choice REG_Choose_For_Me(VN* vn, int now);
// The choice itself, with a cycle of NO_CYCLE ahead of scheduling, and an allowed set or none.
register_choice REG_Choose_Register(VN* vn, const ME* bank, int cycle, int now, const LOC_SET* allowed);
// Whether each register of the location is free in the cycle, or holds a value that dies at the node.
bool REG_Can_Take_Over(const VN* vn, LOC loc, int cycle);
// Releases the values whose registers of the location are not free in the cycle.
void REG_Release_For(LOC loc, int cycle);
bool REG_Location_Matches(const ME* bank, LOC loc, int count, const LOC_SET* allowed);
// The locations of n registers from register 0 up, each aligned to n, the bank's last register never offered alone.
std::vector<LOC> REG_Aligned_Candidates(const ME* bank, int n);
// The registers that the node may have in the bank: its own order in the bank of its value, else every aligned group.
std::vector<LOC> REG_Candidates_In_Bank(const VN* vn, const ME* bank);
