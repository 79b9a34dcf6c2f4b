// The schedule of the trace in hand, cycle by cycle, and the ways to cut it and to join it to other code. It lives
// until the next trace starts.
//
// The machine waits for operands by itself, so only the order of the text decides what the code computes. A printer
// puts each operation of its node in the cycle it names and continues the node with nop_mop up to the last cycle of
// that operation. Within a cycle the entry comes first and a transfer last, whatever their nodes' numbers.
#pragma once

#include <string>
#include <vector>

#include "codegen/machine/mop.h"
#include "codegen/state.h"
#include "codegen/traces/boundary.h"

struct trace_stat;

// The items of one cycle while the schedule is built: the nodes that occupy it and, parallel to them, their
// operations. `mops` stays null while the cycle is empty and is MOP_NOP_ARRAY while every item's operation is nop_mop;
// it becomes an array of its own, of `capacity` entries, with the first item that has another. The cycle of the
// record shares it.
struct SCHED_SLOT {
  int count = 0;
  int capacity = 0;
  MOP** mops = nullptr;
  VN** items = nullptr;

  Span<VN*> nodes() const { return {items, size_t(count)}; }
  bool has_nop_marker() const { return mops == MOP_NOP_ARRAY; }
};

struct SCHEDULE_RECORD {
  bool complete = false;  // it has no join target, or has been joined to it
  int length = 0;

  // The scheduled code that the trace starts inside, and that which it runs into; each may be absent.
  cycle_sequence* wind_down_cycles = nullptr;
  wind_list_state* entry_wind = nullptr;
  cycle_sequence* join_cycles = nullptr;
  wind_list_state* join_wind = nullptr;
  int join_cycle = -1;  // where join_cycles begin

  // The first `length` are the schedule. The arrays of a cycle live as long as the routine. Only the first operation
  // of a statement in a cycle names its mi.
  Span<cycle> cycles;
  Span<SCHED_SLOT> slots;
  // For cycles 0 to length + 1: the nodes whose values are live there, counted from the cycles in which their
  // readers issue, and in which they complete. Neighbouring cycles may share one set.
  Span<bit_set*> issue_live_sets, final_live_sets;
  sch_cycle_state clock;               // the scheduler's, when it was done
};

// ---- schedule_record.cpp

// Where a node's value begins and ends being live, by the cycles of issue or of completion; a start below -1 is not
// counted, -1 is the trace's entry.
int SCHED_Issue_Start(const VN* vn);
int SCHED_Issue_End(const SCHEDULE_RECORD* record, const VN* vn);
int SCHED_Final_Start(const VN* vn);
int SCHED_Final_End(const SCHEDULE_RECORD* record, const VN* vn);
// The record's two arrays of live sets, from its nodes as they are scheduled.
void SCHED_Build_Live_Sets(SCHEDULE_RECORD* record);

// The slots of the record being built, which the printers fill.
extern SCHED_SLOT* SCHED_slots;
extern int SCHED_slot_count;

// Runs the printer of every scheduled node.
SCHEDULE_RECORD* build_schedule_record(const sch_cycle_state& clock, cycle_sequence* wind_down_cycles,
                                       wind_list_state* entry_wind, cycle_sequence* join_cycles,
                                       wind_list_state* join_wind);

// n empty slots, each with room for P3OPT_initial_instr_size items; null for none.
SCHED_SLOT* SCHED_New_Slots(int n);
// Whether the cycle is one of the slots being built and holds the node.
bool SCHED_Slot_Holds(const VN* vn, int cycle);
// A node recorded outside its cycles, or missing from one of them, has its dump written once for each.
void SCHED_Check_Vn_Cycles(const VN* vn);
inline int SCHED_Length(const SCHEDULE_RECORD* record) { return record->length; }
inline cycle* SCHED_Cycle_Group(SCHEDULE_RECORD* record, int at) { return &record->cycles[at]; }
// The schedule records of the routine that the framework keeps: the record of the trace in hand.
void SCHED_Collect_Records(std::vector<const SCHEDULE_RECORD*>& records);
void SCHED_Keep_Routine_Record(const SCHEDULE_RECORD* record);

// Once the trace's compact mis have their copies of the operations and its records are written, nothing reads the
// arrays of its cycles: they go back to the pool for the cycles of the traces to come.
void SCHED_Release_Cycles(SCHEDULE_RECORD* record);

// For the printer that is running: one item in a cycle of the slots being built, and one with its operation at the
// first cycle that nop_mop continues up to the last. A cycle past the slots is an internal error.
void SCHED_Add_Item(VN* vn, int cycle, MOP* mop);
void SCHED_Add_Item_Range(VN* vn, int first_cycle, MOP* mop, int last_cycle);
// One item at the end of a slot: the slot's arrays grow by doubling, and its operations stay the shared MOP_NOP_ARRAY
// until an item has another one.
void SCHED_Slot_Add(SCHED_SLOT* slot, VN* vn, MOP* mop);
// An item added once the record's cycles exist: the cycle shows it too.
void SCHED_Cycle_Append(SCHEDULE_RECORD* record, int cycle, VN* vn, MOP* mop, mi* origin);

bool SCHED_Cycle_Is_Empty(const SCHEDULE_RECORD* record, int cycle);
// A return that was not cancelled.
bool SCHED_Cycle_Has_Return(const SCHEDULE_RECORD* record, int cycle);
// A call, return, branch or assembly statement.
bool SCHED_Cycle_Has_Transfer(const SCHEDULE_RECORD* record, int cycle);
// Entering and leaving a trace need no resources on this machine.
inline bool SCHED_Entry_Fits(const SCHEDULE_RECORD*, int /*cycle*/) { return true; }
inline bool SCHED_Exit_Fits(const SCHEDULE_RECORD*, int /*cycle*/) { return true; }
// The length to which the schedule may shrink by dropping empty cycles from `limit` on.
int SCHED_Last_Nonempty_Cycle(const SCHEDULE_RECORD* record, int limit);

std::string SCHED_Dump(const SCHEDULE_RECORD* record);
std::string SCHED_Dump_Nonempty(const SCHEDULE_RECORD* record);
// For a debugger.
void SCHED_Dump_To_Trace(const SCHEDULE_RECORD* record);
void SCHED_Live_Set_Dump(const SCHEDULE_RECORD* record, Span<bit_set*> sets);

// ---- cuts.cpp. The mis in the cycles of these partial schedules are null.

// Whether other code may enter at the start of the cycle.
bool SCHED_Cycle_Can_Merge(const SCHEDULE_RECORD* record, int cycle);
// For code that does. It includes the load of a vector length that the schedule relies on.
location_reach* SCHED_Make_Wind_Up(const SCHEDULE_RECORD* record, int cycle);
// That length: the one in force where the operations running at the cycle began; null when they load their own.
VALUE* SCHED_Wind_Up_Vector_Length(const SCHEDULE_RECORD* record, int cycle);
// For code that leaves at the end of the cycle, by its n-th split.
location_reach* SCHED_Make_Wind_Down(const SCHEDULE_RECORD* record, int cycle, int n);

// Add to the list of a cut the places that still hold what the statement gave `value`, and tell whether there are
// any. The first is for a wind-down, the second for a wind-up.
bool SCHED_Note_Value_Locations(location_reach* cut, const trace_stat* definer, const VALUE* value);
bool SCHED_Note_Value_Locations_Before(location_reach* cut, const trace_stat* definer, const VALUE* value);

// ---- join.cpp

// Puts the cycles of the join target into the schedule, from a cycle not before `limit` on, and tells where they
// begin. `join` is the trace's last mi, which holds the target.
int SCHED_Join_Traces(SCHEDULE_RECORD* record, int limit, mi* join);
// Each lane of the target runs from its first operation to the cycle after the target.
void SCHED_Place_Join_Cycles(const cycle_sequence* join_cycles, int r, SCHEDULE_RECORD* record);
// Loads at cycle r the vector length that the target's first vector operation reads, and tells where the target
// may then begin.
int SCHED_Join_Vector_Length(const cycle_sequence* join_cycles, SCHEDULE_RECORD* record, int r);
// Loads the vector length `a_value` in the cycle kept for it after the target; a `b_value` keeps the cycle after.
void SCHED_Join_Exit_Vector_Length(SCHEDULE_RECORD* record, const mi* join, const VALUE* a_value, const VALUE* b_value);
// The line of a vector-length load of a constant, and of a register.
std::string LVL_Text_Of_Value(const VALUE* value);
std::string LVL_Text_Of_Location(LOC location);
