// An access that may conflict with a recent one waits a cycle, or is set aside until nothing better can be done, as
// P3OPT_bank_stall_heuristic says.

#include "codegen/scheduler/membank.h"

#include <algorithm>

#include "codegen/scheduler/queues.h"
#include "codegen/scheduler/release.h"
#include "const/const.h"
#include "const/ltconst.h"

namespace {

constexpr int PROTOTYPE_MACHINE = -1;

enum release_stage { NOTHING_RELEASED, OPERATIONS_RELEASED, STORES_RELEASED };

struct timed_access : MEMBANK_ACCESS {
  int cycle;
};

struct bank_state {
  std::vector<timed_access> recent;  // those within the window, oldest first
  release_stage stage = NOTHING_RELEASED;
  std::vector<VN*> deferred_operations, deferred_stores;
  int next_memory_cycle = 0, next_call_cycle = 0;
  bool stall = false;  // the last test has accepted a possible conflict
  int last_stall_cycle = 0;
} state;

bool avoids_all_stalls() { return P3OPT_bank_stall_heuristic == CG_NO_STALLS; }
bool MEMBANK_Bus_Card_Disambiguation() { return GLOB_machine_type == PROTOTYPE_MACHINE; }

// Its address may be nonsense.
bool MEMBANK_Speculative_Access(const VN* vn, int cycle) {
  return vn->trace_stat->moved || (VN_Is_Load(vn) && VN_Oper(vn)->has(MOD_dismissable) && VN_Oper(vn)->dismissable()) ||
         (vn->preceding_branch && VN_Result_Pending(vn->preceding_branch, cycle));
}

// ---- Conflicts

// The node that supplies the base, if the access is at a constant distance from it.
const VN* base_of(const VN* vn) {
  VN *base = VN_Operand_In(vn, SLOT_base), *index = VN_Operand_In(vn, SLOT_index);
  if (!base || !index) return nullptr;
  if (VN_Has_Constant_Value(base) && VN_Has_Temp_Value(index)) std::swap(base, index);
  return VN_Has_Constant_Value(index) ? VN_Copy_Source(base) : nullptr;
}

bool MEMBANK_Same_Base(const VN* a, const VN* b) {
  const VN *x = base_of(a), *y = b ? base_of(b) : nullptr;
  if (!x || !y || x->value->VALUE_type != y->value->VALUE_type) return false;
  if (VN_Has_Constant_Value(x)) return true;
  if (VN_Has_Temp_Value(x)) return x == y || (x->value == y->value && x->is(VN_DEF1) && y->is(VN_DEF1));
  return LTCONST_Base(VALUE_As_Ltconst(x->value)) == LTCONST_Base(VALUE_As_Ltconst(y->value));
}

DIS_ANSWER compare_addresses(DIS_RES_TYPE resolution, const MEMBANK_ACCESS& x, const MEMBANK_ACCESS& y) {
  if (x.slot && y.slot) return DIS_Address_Address(resolution, x.slot, false, y.slot, false);
  if (x.slot || y.slot)
    return DIS_Operand_Address(resolution, (x.slot ? y : x).stat->oper, false, x.slot ? x.slot : y.slot, false);
  return x.stat == y.stat ? DIS_DEFINITE_CONFLICT
                          : DIS_Operand_Operand(resolution, x.stat->oper, false, y.stat->oper, false);
}

DIS_ANSWER conflict(DIS_RES_TYPE resolution, const MEMBANK_ACCESS& access, const MEMBANK_ACCESS& earlier) {
  if (!P3OPT_use_resource_disambiguation) return DIS_POSSIBLE_CONFLICT;
  if (earlier.node && earlier.node->me == ME_NOP) return DIS_NO_CONFLICT;
  if (access.speculative && earlier.slot) return DIS_POSSIBLE_CONFLICT;
  const bool distrusts = resolution == DIS_RES_BANK ? avoids_all_stalls() : !MEMBANK_Bus_Card_Disambiguation();
  if ((access.speculative || earlier.speculative) && distrusts && access.stat != earlier.stat &&
      !(access.stat && MEMBANK_Same_Base(access.node, earlier.node)))
    return DIS_POSSIBLE_CONFLICT;
  return compare_addresses(resolution, access, earlier);
}

// An access that has stalled has let everything before it finish.
DIS_ANSWER scan_window(const MEMBANK_ACCESS& access, int now) {
  DIS_ANSWER worst = DIS_NO_CONFLICT;
  int oldest = now - membank_window + 1;
  for (auto at = state.recent.rbegin(); at != state.recent.rend() && at->cycle >= oldest; ++at) {
    if (at->cycle < now)
      worst = std::max(worst, conflict(DIS_RES_BANK, access, *at));
    else if (access.slot && MEMBANK_Bus_Card_Disambiguation())
      worst = std::max(worst, conflict(DIS_RES_CARD, access, *at));
    if (at->stalled) oldest = at->cycle;
  }
  return worst;
}

// ---- Decisions

bool cycle_is_full(int now) {
  return std::count_if(state.recent.begin(), state.recent.end(),
                       [&](const timed_access& each) { return each.cycle == now; }) >= membank_width;
}

bool accepts_stalls_now(int now) {
  return MEMBANK_Stall_Pending() ||
         (!avoids_all_stalls() && now - state.last_stall_cycle >= P3OPT_bank_stall_threshold);
}

bool requeue(const sch_cycle_state& clock, VN* vn, int cycle) {
  SCH_Enqueue_Vn(clock, vn, cycle);
  return false;
}

bool defer_store(const sch_cycle_state& clock, VN* vn) {
  state.deferred_stores.push_back(vn);
  if (int(state.deferred_stores.size()) > P3OPT_bank_stall_store_skip_limit) MEMBANK_Release_Deferred(clock);
  return false;
}

bool defer_operation(const sch_cycle_state& clock, VN* vn) {
  std::vector<VN*>& deferred = state.deferred_operations;
  deferred.push_back(vn);
  if (int(deferred.size()) > P3OPT_bank_stall_operation_skip_limit ||
      std::count_if(deferred.begin(), deferred.end(), VN_Is_Load) > P3OPT_bank_stall_load_skip_limit)
    MEMBANK_Release_Deferred(clock);
  return false;
}

bool MEMBANK_Window_Test(const sch_cycle_state& clock, VN* vn, const MEMBANK_ACCESS& access) {
  const int now = clock.SCH_current_cycle;
  state.stall = false;
  if (now < state.next_memory_cycle) return requeue(clock, vn, state.next_memory_cycle);
  if (cycle_is_full(now)) return requeue(clock, vn, now + 1);
  if (GLOB_machine_type == GLOB_MACHINE_TYPE_CORVALE_1 || P3OPT_bank_stall_heuristic == CG_ALLOW_STALLS) return true;

  const DIS_ANSWER answer = scan_window(access, now);
  if (answer == DIS_NO_CONFLICT) return true;
  if (answer == DIS_POSSIBLE_CONFLICT && accepts_stalls_now(now)) {
    const bool is_idle_store = vn->trace_stat && !VN_Is_Load(vn) && !vn->constrains_mem_ref;
    if (is_idle_store && state.stage != STORES_RELEASED && SCH_Enqueued_Load_Count() > 0) return defer_store(clock, vn);
    return state.stall = true;
  }
  if (answer == DIS_POSSIBLE_CONFLICT && !avoids_all_stalls()) return defer_operation(clock, vn);
  return requeue(clock, vn, now + 1);
}

bool release(const sch_cycle_state& clock, std::vector<VN*>& deferred, release_stage stage) {
  if (deferred.empty()) return false;
  state.stage = stage;
  bool any = false;
  for (VN* vn : std::exchange(deferred, {})) {
    if (vn->scheduled || vn->enqueued || vn->predecessors_left > 0) continue;
    SCH_Enqueue_Vn(clock, vn, clock.SCH_current_cycle);
    any = true;
  }
  return any;
}

MEMBANK_ACCESS slot_access(const VAR* slot, bool is_store) { return {nullptr, slot, nullptr, is_store}; }

MEMBANK_ACCESS current_access(VN* vn, int now) {
  MEMBANK_ACCESS access = MEMBANK_Access_Of(vn, now);
  if (access.stat) access.node = vn;
  access.stalled = state.stall;
  return access;
}

}  // namespace

MEMBANK_ACCESS MEMBANK_Access_Of(const VN* vn, int cycle) {
  if (VN_Is_Memory_Copy(vn)) return slot_access(VN_Location_Symbol(vn), /*is_store=*/true);
  if (vn->is(VN_COPY)) return slot_access(VN_Operand_Location_Symbol(vn), /*is_store=*/false);
  return {VN_Get_Stat(vn), nullptr, nullptr, VN_Is_Store(vn), MEMBANK_Speculative_Access(vn, cycle)};
}

DIS_ANSWER MEMBANK_Entry_Conflict(const MEMBANK_ACCESS& x, const MEMBANK_ACCESS& y) {
  if (!P3OPT_use_resource_disambiguation || ((x.speculative || y.speculative) && avoids_all_stalls()))
    return DIS_POSSIBLE_CONFLICT;
  return compare_addresses(DIS_RES_BANK, x, y);
}

bool MEMBANK_Check_Slot(const VAR* slot, int now) {
  state.stall = false;
  if (cycle_is_full(now) || now < state.next_memory_cycle) return false;
  if (P3OPT_bank_stall_heuristic == CG_ALLOW_STALLS) return true;
  const DIS_ANSWER answer = scan_window(slot_access(slot, /*is_store=*/true), now);
  state.stall = answer == DIS_POSSIBLE_CONFLICT && accepts_stalls_now(now);
  return answer == DIS_NO_CONFLICT || state.stall;
}

std::vector<MEMBANK_SLOT_ACCESS> MEMBANK_Recent_Spill_Accesses() {
  std::vector<MEMBANK_SLOT_ACCESS> slots;
  for (auto at = state.recent.rbegin(); at != state.recent.rend(); ++at) slots.push_back({at->slot, at->cycle, at->stalled});
  return slots;
}

void MEMBANK_Trace_Begin(const MEMBANK_TABLE* carried) {
  state = {};
  if (!carried) return;
  const int rows = carried->rows.size();
  for (int row = std::max(rows - membank_window + 1, 0); row < rows; row++) {
    for (MEMBANK_ACCESS access : carried->rows[row]) {
      access.node = nullptr;
      access.stalled = false;
      state.recent.push_back({access, row - rows});
    }
  }
}

bool MEMBANK_Check_Operation(const sch_cycle_state& clock, VN* vn) {
  return MEMBANK_Window_Test(clock, vn, current_access(vn, clock.SCH_current_cycle));
}
bool MEMBANK_Check_Restore(const sch_cycle_state& clock, VN* vn, const VAR* slot) {
  return MEMBANK_Window_Test(clock, vn, slot_access(slot, false));
}
bool MEMBANK_Check_Store_Location(const sch_cycle_state& clock, VN* vn, const VAR* slot) {
  return MEMBANK_Window_Test(clock, vn, slot_access(slot, true));
}
bool MEMBANK_Check_Call(const sch_cycle_state& clock, VN* vn) {
  return clock.SCH_current_cycle >= state.next_call_cycle || requeue(clock, vn, state.next_call_cycle);
}

void MEMBANK_Note_Access(const sch_cycle_state& clock, VN* vn) {
  const int now = clock.SCH_current_cycle;
  state.recent.push_back({current_access(vn, now), now});
  if (state.stall) state.last_stall_cycle = now;
  if (avoids_all_stalls()) state.next_call_cycle = (now + membank_window - 1) & ~1;
}

void MEMBANK_Unnote_Access(const sch_cycle_state& clock, const VN* vn, int cycle) {
  if (cycle != clock.SCH_current_cycle) return;
  auto is_its = [&](const timed_access& access) { return access.node == vn; };
  state.recent.erase(std::remove_if(state.recent.begin(), state.recent.end(), is_its), state.recent.end());
}

void MEMBANK_After_Call(const sch_cycle_state& clock) {
  state.recent.clear();
  if (avoids_all_stalls()) state.next_memory_cycle = clock.SCH_current_cycle + membank_window + 1;
}

int MEMBANK_Next_Cycle(const sch_cycle_state& clock, int next) {
  if (state.stage == STORES_RELEASED)
    state.stage = NOTHING_RELEASED;
  else
    next = std::min(next, MEMBANK_Release_Deferred(clock));
  auto has_left_window = [&](const timed_access& access) { return access.cycle <= next - membank_window; };
  state.recent.erase(std::remove_if(state.recent.begin(), state.recent.end(), has_left_window), state.recent.end());
  return next;
}

int MEMBANK_Release_Deferred(const sch_cycle_state& clock) {
  if (release(clock, state.deferred_operations, OPERATIONS_RELEASED) ||
      release(clock, state.deferred_stores, STORES_RELEASED))
    return clock.SCH_current_cycle;
  state.stage = NOTHING_RELEASED;
  return LAST_CYCLE;
}

bool MEMBANK_Stall_Pending() { return state.stage != NOTHING_RELEASED; }
