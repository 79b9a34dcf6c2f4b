// The DAG orders a load only as it first issued. This keeps what is needed to order a second issue: the stores and the
// barrier that have issued, and the repeated loads that have not, or have not completed.

#include <algorithm>

#include "codegen/scheduler/handlers.h"
#include "codegen/valuenodes/classify.h"
#include "codegen/valuenodes/search.h"
#include "disamb/disamb.h"

namespace {

constexpr int NO_STORE = -1, NO_NUMBER = INT32_MAX;

struct memory_order {
  std::vector<const VN*> stores;  // in the order of issue
  // For each cycle up to the last one filled, the position of the first store issued in that cycle or later.
  std::vector<int> first_store;
  std::vector<VN*> pending_loads;
  // Repeated loads that have issued, by completion within a cycle, the earliest first. They matter only where other
  // code joins the trace.
  std::vector<const VN*> running_loads;
  const VN* latest_load = nullptr;  // of all that have run, the one that completes last
  const VN* last_barrier = nullptr;
} state;

int last_cycle_filled() { return int(state.first_store.size()) - 1; }

bool VN_Is_Memory_Barrier(const VN* vn) {
  return vn->trace_stat &&
         (vn->is(VN_CALL, VN_ASM, VN_RETURN, VN_IGOTO) || VN_Oper(vn)->volatility() == SUPER_VOL);
}

bool VN_May_Conflict(const VN* a, const VN* b) {
  return !P3OPT_use_location_disambiguation ||
         DIS_Stat_LocCon_Ref_Ref(VN_Get_Stat(a), VN_Get_Stat(b)) != DIS_NO_CONFLICT;
}

// From then on the node completes after the load.
int SCH_Load_Clear_Cycle(const VN* load, const VN* vn) {
  const int running = load->final_cycle - load->scheduled_cycle;
  return load->scheduled_cycle + std::max(0, running - (vn->me->latency + 1)) + 1;
}

// The node follows each pending load that it must, unless it does already. A load that is needed sooner than the node
// is given its new priority, so that it does not keep the node waiting for long.
template <class MustFollow>
bool waits_for_pending_loads(const sch_cycle_state& clock, VN* vn, MustFollow must_follow) {
  bool waits = false;
  for (VN* load : std::vector<VN*>(state.pending_loads)) {
    if (!must_follow(load) || VN_Is_Reachable(vn, load)) continue;
    SCH_Wait_For(vn, load, STRICTLY_AFTER);
    if (VN_Min_Rd_Number(vn) < VN_Min_Rd_Number(load)) VN_Requeue(clock, load);
    waits = true;
  }
  return waits;
}

bool SCH_Store_Waits_For_Pending_Loads(const sch_cycle_state& clock, VN* vn) {
  return VN_Is_Store(vn) &&
         waits_for_pending_loads(clock, vn, [vn](const VN* load) { return VN_May_Conflict(vn, load); });
}

bool SCH_Barrier_Waits_For_Pending_Loads(const sch_cycle_state& clock, VN* vn) {
  return waits_for_pending_loads(clock, vn, [](const VN*) { return true; });
}

bool SCH_Store_Waits_For_Issued_Loads(const sch_cycle_state& clock, VN* vn) {
  if (!TSCG_Trace().dag_trace_joined || !VN_Is_Store(vn)) return false;
  int cycle = -1;
  for (auto load = state.running_loads.rbegin(); load != state.running_loads.rend(); ++load) {
    const int clear = SCH_Load_Clear_Cycle(*load, vn);
    if (clear > clock.SCH_current_cycle && VN_May_Conflict(vn, *load)) cycle = std::max(cycle, clear);
  }
  if (cycle < 0) return false;
  SCH_Enqueue_Vn(clock, vn, cycle);
  return true;
}

bool SCH_Barrier_Waits_For_Issued_Loads(const sch_cycle_state& clock, VN* vn) {
  if (!state.latest_load) return false;
  const int clear = SCH_Load_Clear_Cycle(state.latest_load, vn);
  if (clear <= clock.SCH_current_cycle) return false;
  SCH_Enqueue_Vn(clock, vn, clear);
  return true;
}

// A load that completes more than a cycle later than the new one stays behind it.
void insert_running_load(const VN* load) {
  auto& loads = state.running_loads;
  auto at = loads.end();
  while (at != loads.begin() && load->final_cycle + 1 < (*(at - 1))->final_cycle) --at;
  loads.insert(at, load);
  if (!state.latest_load || load->final_cycle > state.latest_load->final_cycle) state.latest_load = load;
}

void note_store(const VN* store, int now) {
  if (now > last_cycle_filled()) state.first_store.resize(now + 1, int(state.stores.size()));
  state.stores.push_back(store);
}

}  // namespace

void SCH_Memory_Order_Trace_Begin() { state = {}; }

// What the trace has kept is given back.
void SCH_Memory_Order_Trace_End() { state = {}; }

void SCH_Memory_Order_Cycle(int now) {
  auto& loads = state.running_loads;
  const auto completed = std::find_if(loads.begin(), loads.end(), [now](const VN* load) { return load->final_cycle >= now; });
  loads.erase(loads.begin(), completed);
}

bool SCH_Memory_Order_Ready(const sch_cycle_state& clock, VN* vn) {
  if (!vn->trace_stat) return true;
  if (SCH_Store_Waits_For_Pending_Loads(clock, vn) || SCH_Store_Waits_For_Issued_Loads(clock, vn)) return false;
  if (!VN_Is_Memory_Barrier(vn)) return true;
  return !SCH_Barrier_Waits_For_Pending_Loads(clock, vn) && !SCH_Barrier_Waits_For_Issued_Loads(clock, vn);
}

void SCH_Memory_Order_Note_Scheduled(VN* vn) {
  if (!vn->trace_stat) return;
  auto& pending = state.pending_loads;
  if (const auto at = std::find(pending.begin(), pending.end(), vn); VN_Is_Load(vn) && at != pending.end()) {
    pending.erase(at);
    if (TSCG_Trace().dag_trace_joined) insert_running_load(vn);
  }
  if (VN_Is_Store(vn)) note_store(vn, vn->scheduled_cycle);
  if (VN_Is_Memory_Barrier(vn)) state.last_barrier = vn;
}

void SCH_Pending_Load_Add(VN* load) { state.pending_loads.push_back(load); }

bool SCH_Store_Since(const VN* load) {
  const int since = load->scheduled_cycle;
  if (since > last_cycle_filled() || since < 0 || state.first_store[since] == NO_STORE) return false;
  return std::any_of(state.stores.begin() + state.first_store[since], state.stores.end(),
                     [load](const VN* store) { return VN_May_Conflict(load, store); });
}

// A node that has not issued yet stays between the calls and branches that it stood between, so a barrier that stands
// at or after the first of them may come before it.
bool SCH_Barrier_Since(const VN* vn) {
  const VN* barrier = state.last_barrier;
  if (!barrier) return false;
  if (vn->scheduled) return barrier->scheduled_cycle >= vn->scheduled_cycle;
  const int following_call = vn->following_call ? vn->following_call->number : NO_NUMBER;
  const int following_branch = vn->following_branch ? vn->following_branch->number : NO_NUMBER;
  return barrier->number >= std::min(following_call, following_branch);
}
