// The schedule of the trace in hand, cycle by cycle. It lives until the next trace starts.
#pragma once

#include "codegen/traces/boundary.h"
#include "util/bit_set.h"

// The nodes that occupy one cycle, each with its operation.
struct SCHED_SLOT {
  pool_array<MOP*> mops;
  pool_array<VN*> items;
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

  Span<SCHED_SLOT> slots;
  Span<cycle> cycles;  // as many as slots; the first `length` are the schedule
  // The nodes whose values are live in cycles 0 to length + 1, counted from issue and from completion.
  Span<bit_set*> issue_live_sets;
  Span<bit_set*> final_live_sets;
};

// Runs the printer of every scheduled node.
SCHEDULE_RECORD* build_schedule_record(cycle_sequence* wind_down_cycles, wind_list_state* entry_wind,
                                       cycle_sequence* join_cycles, wind_list_state* join_wind);

// For the printers. The later cycles of a range get nop_mop.
void SCHED_Add_Item(VN* vn, int cycle, MOP* mop);
void SCHED_Add_Item_Range(VN* vn, int first_cycle, MOP* mop, int last_cycle);
