// The registers as the scheduler sees them: who occupies each, and until when.
//
// A register is held while its occupant has readers left, and after that busy until they have read it. It remembers
// the occupant until another node takes it.
#pragma once

#include <string>
#include <vector>

#include "codegen/machine/loc.h"

struct VALUE;

// ---- Occupants and holders

// The first occupant that is not null.
VN* REG_Occupant(LOC loc);
// A value that had more registers than these loses all of them.
void REG_Set_Occupant(LOC loc, VN* vn);
// Each distinct occupant keeps its register until that cycle.
void REG_Set_Occupants_Final_Cycle(LOC loc, int cycle);
// As runs of registers: the first register's occupant is the 0th, even when null. Nothing of these says that no other
// value lies in the location.
int REG_Distinct_Occupant_Count(LOC loc);
VN* REG_Nth_Distinct_Occupant(LOC loc, int n);

bool REG_Is_Held(LOC loc);
// Register by register; a null holder is never counted.
int REG_Distinct_Holder_Count(LOC loc);
VN* REG_Nth_Distinct_Holder(LOC loc, int n);
// The occupant of a location that is held; null for one that is not.
VN* REG_Holder(LOC loc);

// From the cycle `now` on; whatever occupied the register has lost it in the cycle before.
void REG_Hold_For_Vn(VN* vn, LOC loc, int now);
// In the node's own location; which it answers.
LOC REG_Hold_Own_Location(VN* vn, int now);
// The location is no longer held, and can be taken from that cycle on.
void REG_Release(LOC loc, int cycle);
// The cycle from which each register of the bank is free, as the bank's table of them; LAST_CYCLE while held.
std::vector<int> ME_Get_Free_Cycles(const ME* bank);
// From `number` on, `count` registers are free from that cycle on, or held when it is LAST_CYCLE.
void ME_Set_Free_Cycle_Range(const ME* bank, int number, int count, int cycle);
inline void ME_Set_Free_Cycle(const ME* bank, int number, int cycle) { ME_Set_Free_Cycle_Range(bank, number, 1, cycle); }
// The node's register stays busy with no known end.
void REG_Mark_Held(const VN* vn);
bool REG_Vn_Still_Holds(const VN* vn);
// Whether the value is still alone in its location when the reader reads it, no call having destroyed it before.
bool REG_Only_Holder_Until_Call(const VN* reader, const VN* vn);

// ---- Time

// NO_CYCLE if the trace has not used the location, LAST_CYCLE while it is held; NO_REGISTERS_BUSY for no registers.
constexpr int NO_REGISTERS_BUSY = -2;
int REG_Busy_Until(LOC loc);
void REG_Set_Busy_Until(LOC loc, int cycle);
int REG_Busy_Until_Before_Call(LOC loc);
// The location is busy at least until that cycle.
void REG_Busy_Until_Max(LOC loc, int cycle);
// At NO_CYCLE: whether a value could have lain there since the trace began.
bool REG_Free_At(LOC loc, int cycle);

// ---- Reasons to leave a free register alone

enum REG_CLAIM { CLAIM_NONE, CLAIM_READ_HOME, CLAIM_USE_LOCATION };

// Keeps other values away: from the usual register of a value that the trace reads, and from a register in which a
// value must leave the trace.
void REG_Set_Claim(LOC loc, REG_CLAIM claim);
void REG_Claim_Read_Home(LOC loc);
void REG_Claim_Use_Location(LOC loc);
REG_CLAIM REG_Max_Claim(LOC loc);
// Whether the next call takes an argument there.
bool REG_Has_Argument_Mark(LOC loc);
void REG_Set_Argument_Mark(LOC loc, int mark);

// ---- Calls

// The cycle of the call point that comes next.
void REG_Set_Call_Cycle(int cycle);
// The call-like node has issued, in the cycle that CG_Note_Cycle_And_Subtract_Set gave.
void REG_Set_Call_Point(VN* call);
// The last call point that has issued, or null.
VN* REG_Last_Call();
// Marks the registers of the arguments of the call-like node, and for inline assembly the scalar registers of its
// register set; every other mark is cleared, and with no node all are.
void REG_Mark_Call_Arguments(VN* call);

// ---- Conventions

inline bool REG_Location_Has_Preserved(LOC loc) {
  return LOC_Is_Register(loc) && (LOC_Bank(loc)->preserved_registers & LOC_Register_Bits(loc));
}
bool REG_Location_Has_Reserved(LOC loc);
// Whether a register-usage row marks the register, in the set of its bank.
struct intrinsic_registers;
bool REG_Bit_Of_Location(LOC loc, const intrinsic_registers& row);
// Whether a register of the bank from `first` on, `count` of them, is marked in that convention.
bool REG_Bank_Preserved_In_Range(const ME* bank, int first, int count);
bool REG_Bank_Reserved_In_Range(const ME* bank, int first, int count);
bool REG_Bank_In_Parameter_Registers(const ME* bank, int first, int count);
bool REG_Bank_In_Argument_Registers(const ME* bank, int first, int count);
bool REG_Bank_In_Result_Registers(const ME* bank, int first, int count);
bool REG_Bank_In_Volatile_Registers(const ME* bank, int first, int count);

// The bank, and the number of its registers, that the node's value needs.
ME* VN_Value_Bank(const VN* vn);
int VN_Register_Count(const VN* vn);
// The registers of the bank that a value of so many bits fills: one for each register's bits, doubling.
int ME_Registers_For_Bits(const ME* bank, int bits);

// The vector register that a `vreg` temp has to itself; null if there was none left.
LOC REG_Preassigned_Entry_Of_Value(const VALUE* value);
// A routine that is opened has none of them until its own are picked.
void REG_Clear_Preassigned_Registers();
bool REG_Is_Preassigned_Register(LOC loc);

// The bank's count of registers left, by the registers of the location.
void REG_Acquire_Register_Ref(LOC loc);
void REG_Release_Register_Ref(LOC loc);

void REG_Trace_Reset();
void REG_Schedule_Begin(VN* first_call);
// These have nothing to do.
void REG_Trace_Fini();
void REG_Routine_Fini();
void REG_Noop();

// ---- For a debugger to call

void REG_Print_Pressure(int cycle);
void REG_Print_Busy();
void REG_Print_Preserved();
void REG_Print_Location(LOC loc);
void REG_Print_Vn_Register(const VN* vn);
// With the spill kinds as they are in the cycle `now`.
std::string ME_Register_State_Format(const ME* me, int now);
