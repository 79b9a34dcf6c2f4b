// What all units of the trace scheduler know about the routine and the trace in hand.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "codegen/machine/me.h"
#include "option/settings.h"
#include "p3mem/p3mem.h"
#include "util/bit_set.h"

struct MOP;

// No cycle yet; and never, or until further notice.
constexpr int NO_CYCLE = -1;
constexpr int LAST_CYCLE = INT32_MAX;

// ---- The routine. Its records come from P3MEM_Work_Pool.

// In bytes, once the frame is laid out.
struct frame_layout {
  uint64_t total = 0;
  uint64_t spill_area = 0;
  uint64_t parameter_area = 0;
  uint64_t save_area = 0;
  uint64_t user_data = 0;
  uint64_t others = 0;  // padding
};

struct cg_routine_state {
  TS_PICKER TS_heuristic = TS_BASIC_BLOCK;
  bit_set* CG_Empty_Temp_Set = nullptr;

  // Whether none of its statements is a call. Settled before the first trace, as its entry and its returns must agree.
  bool routine_is_leaf = false;

  // The scalar registers that its code writes; the prologue saves the preserved ones among them.
  std::bitset<64> callee_saved_used;
  // For the listing: the registers that were assigned, by bank number.
  std::bitset<64> CG_assigned_registers[ME_BANK_COUNT];
  // For the listing too: the vector registers of its `vreg` temps, and its operations as they were written.
  std::bitset<64> CG_vreg_registers;
  std::vector<const MOP*> CG_emitted_mops;

  frame_layout frame_sizes;

  // Its parameters, kept only for filling the stack.
  std::vector<VALUE*> CG_parameter_values;
  // Whether its `vreg` temps are few enough to have a vector register each.
  bool REG_vregs_preassigned = false;
};
// The routine in hand, from the first trace to the end of its listing.
inline cg_routine_state& CG_Routine() {
  static cg_routine_state routine;
  return routine;
}

// The scalar registers assigned in the routine in hand, as the register usage listing prints them.
inline std::bitset<64>& cg_scalar_registers_used() {
  return CG_Routine().CG_assigned_registers[ME_Bank(REG_BANK_SCALAR)->bank_number];
}

// Number the labels of the inline math routines: the routine's place in the module, from 0, and how many inline
// routines it has had so far.
inline int cg_routine_index = 0;
inline int inline_math_count = 0;

// ---- The trace. Its records come from P3MEM_Scheduler_Pool, which is rewound before the next one.

struct tscg_trace_state {
  int TSCG_trace_number = 0;             // from 1
  int TSCG_trace_length = 0;             // in mis
  bool TSCG_loop_trace = false;          // its last mi leads back to its first
  bool TSCG_ends_in_back_edge = false;   // its last mi is a QLOOP_BACK_EDGE
  bool TSCG_has_wind_down_defs = false;  // scheduled code above it has said where the values come in
  // and has left registers and units busy into it
  bool TSCG_has_wind_down_state = false;

  // Other code joins the trace, or the trace joins other code.
  bool dag_trace_joined = false;
  // It does so below the first statement.
  bool dag_trace_joined_midway = false;
  // The DAG is built only to judge a region, and will not be scheduled.
  bool dag_estimating = false;
};
// The picker numbers the traces, and each unit of the scheduler reads what the trace in hand is.
inline tscg_trace_state& TSCG_Trace() {
  static tscg_trace_state trace;
  return trace;
}

// Before the first cycle of a trace: nothing has been called, and an indirect jump may issue at once.
constexpr int BEFORE_TRACE = -2;
// The cycle that a trace begins with, and in which its DAG is built.
constexpr int FIRST_CYCLE = 0;

// The list scheduler's clock. schedule_trace makes one as the trace starts, with what the code above has left
// running, and hands it to each function that reads it or moves it on; the schedule record keeps what it was at the
// end, for what comes after.
struct sch_cycle_state {
  int SCH_current_cycle = FIRST_CYCLE;  // the cycle being filled
  int SCH_last_issue_cycle = NO_CYCLE;  // of a node that is no definition or use
  int SCH_trace_end_cycle = NO_CYCLE;   // by which all such nodes have completed
  int SCH_last_call_cycle = BEFORE_TRACE;
  int SCH_igoto_ready_cycle = BEFORE_TRACE;  // an indirect jump issues only after this cycle
};

// The clock of the trace being scheduled, for what asks about the current cycle without being handed the clock. Outside
// scheduling it stands at the first cycle, with nothing issued yet.
inline const sch_cycle_state*& sch_clock_in_hand() {
  static const sch_cycle_state idle;
  static const sch_cycle_state* clock = &idle;
  return clock;
}
inline const sch_cycle_state& SCH_Clock() { return *sch_clock_in_hand(); }

// Makes a clock the one in hand for as long as it lives.
class sch_clock_scope {
 public:
  explicit sch_clock_scope(const sch_cycle_state& clock) : outer_(sch_clock_in_hand()) { sch_clock_in_hand() = &clock; }
  ~sch_clock_scope() { sch_clock_in_hand() = outer_; }
  sch_clock_scope(const sch_clock_scope&) = delete;
  sch_clock_scope& operator=(const sch_clock_scope&) = delete;

 private:
  const sch_cycle_state* outer_;
};
