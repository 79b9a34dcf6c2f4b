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
// Whether a few are free that cost nothing to use.
bool REG_Has_Spare_Registers(const ME* bank);

// ---- registers.cpp

const LOC_SET& REG_Destroyed_By(const VN* call);

// ---- register_choice.cpp. The node holds the register that these find.

struct register_choice {
  LOC taken;
  bool is_worth_waiting = false;  // none is taken, because the one that it should have will soon be free
};

// A register of the bank; `now` is the cycle being filled.
register_choice REG_Reserve_For_Vn_Now(VN* vn, const ME* bank, int now);
// For a value that enters the trace; null if no allowed register has been unused so far.
LOC REG_Reserve_For_Vn(VN* def1, int now, const LOC_SET& allowed = LOC_SET_New_Full());
// For a value that enters the trace in the bank of its `me`: null for a node without one, or when every register of
// the bank has been used since the trace began.
register_choice REG_Choose_For_Me(VN* vn, int now);
// For a value that has to leave its register: one from which neither a call nor another value will drive it; or null.
LOC REG_Reserve_Refuge(VN* copy, int now);
