// Keeps accesses that would stall on a memory bank apart, by remembering those of the last cycles.
#pragma once

#include <vector>

#include "disamb/disamb.h"
#include "util/pool_array.h"
#include "util/span.h"

struct VN;
struct sch_cycle_state;

constexpr int membank_width = 1;   // accesses that issue in one cycle
constexpr int membank_window = 2;  // cycles over which two can conflict

// By a statement, or else of a spill slot.
struct MEMBANK_ACCESS {
  const STAT* stat = nullptr;
  const VAR* slot = nullptr;
  VN* node = nullptr;  // null in a table that outlives the trace
  bool is_store = false;
  bool speculative = false;
  bool stalled = false;  // it issued in spite of a possible conflict
  // Of a slot under test: whether the spill slots of the window count against it.
  bool checks_spill_entries = true;
};

using MEMBANK_ROW = pool_array<MEMBANK_ACCESS>;

// One row for each cycle.
struct MEMBANK_TABLE {
  Span<MEMBANK_ROW> rows;
};

// The entry, without its node, for a memory operation, spill or restore that issues in that cycle.
MEMBANK_ACCESS MEMBANK_Access_Of(const VN* vn, int cycle);
DIS_ANSWER MEMBANK_Entry_Conflict(const MEMBANK_ACCESS& x, const MEMBANK_ACCESS& y);
// Whether the node's access and the entry's, both at constant displacements, start from one base.
bool MEMBANK_Same_Base(const VN* vn, const MEMBANK_ACCESS& entry);

// Whether a spill may store to (or reload from) the slot in the cycle `now`; if not, `wait` cycles are to pass first.
bool MEMBANK_Check_Slot(const VAR* slot, bool checks_spill_entries, bool is_store, int* wait, int now);
// A memory access of the last cycles, with the cycle it issued in and whether it issued in spite of a conflict.
struct MEMBANK_SLOT_ACCESS {
  const VAR* slot;  // of a spill or restore; null for any other access
  int cycle;
  bool stalled;
};
// The accesses still within the window, newest first.
std::vector<MEMBANK_SLOT_ACCESS> MEMBANK_Recent_Spill_Accesses();

// ---- For the scheduler

// Once for the process: the rows of the last cycles' accesses.
void MEMBANK_Process_Init();
// Row 1 of `carried`, which may be null, is the cycle before the trace.
void MEMBANK_Trace_Begin(const MEMBANK_TABLE* carried);

// Whether the node may issue now. If not, it has been put back on a queue, or is kept until MEMBANK_Release_Deferred.
bool MEMBANK_Check_Operation(const sch_cycle_state& clock, VN* vn);
bool MEMBANK_Check_Restore(const sch_cycle_state& clock, VN* vn, const VAR* slot);
bool MEMBANK_Check_Store_Location(const sch_cycle_state& clock, VN* vn, const VAR* slot);
bool MEMBANK_Check_Call(const sch_cycle_state& clock, VN* vn);

void MEMBANK_Note_Access(const sch_cycle_state& clock, VN* vn);
// Forgets the node's access if it was made in the current cycle.
void MEMBANK_Unnote_Access(const sch_cycle_state& clock, const VN* vn, int cycle);
void MEMBANK_After_Call(const sch_cycle_state& clock);

// The cycle to go on with, instead of `next`.
int MEMBANK_Next_Cycle(const sch_cycle_state& clock, int next);
// The current cycle if a node has been put back on a queue, else LAST_CYCLE.
int MEMBANK_Release_Deferred(const sch_cycle_state& clock);
// Whether deferred accesses are being let through.
bool MEMBANK_Stall_Pending();
