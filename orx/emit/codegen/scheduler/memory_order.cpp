// The DAG orders a load only as it first issued. This keeps what is needed to order a second issue: the stores and the
// barrier that have issued, and the repeated loads that have not, or have not completed.

#include <algorithm>

#include "codegen/scheduler/handlers.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/classify.h"
#include "disamb/disamb.h"

namespace {

struct memory_order {
  std::vector<const VN*> stores;  // in the order of issue
  std::vector<VN*> pending_loads;
  std::vector<VN*> running_loads;  // they matter only where other code joins the trace
  const VN* last_barrier = nullptr;
} state;

bool VN_Is_Memory_Barrier(const VN* vn) {
  return VN_Is_Call_Like(vn) || vn->is(VN_RETURN, VN_IGOTO) || VN_Oper(vn)->volatility() == SUPER_VOL;
}

bool VN_May_Conflict(const VN* a, const VN* b) {
  return !P3OPT_use_location_disambiguation ||
         DIS_Stat_LocCon_Ref_Ref(VN_Get_Stat(a), VN_Get_Stat(b)) != DIS_NO_CONFLICT;
}

bool must_follow(const VN* vn, const VN* load) {
  return VN_Is_Memory_Barrier(vn) || (VN_Is_Store(vn) && VN_May_Conflict(vn, load));
}

// From then on the node completes after the load.
int SCH_Load_Clear_Cycle(const VN* load, const VN* vn) {
  return std::max(load->scheduled_cycle + 1, load->final_cycle - vn->me->latency);
}

}  // namespace

void SCH_Memory_Order_Trace_Begin() { state = {}; }

void SCH_Memory_Order_Cycle(int now) {
  auto has_completed = [now](const VN* load) { return load->final_cycle < now; };
  auto& loads = state.running_loads;
  loads.erase(std::remove_if(loads.begin(), loads.end(), has_completed), loads.end());
}

bool SCH_Memory_Order_Ready(const sch_cycle_state& clock, VN* vn) {
  bool waits = false;
  for (VN* load : state.pending_loads) {
    if (!must_follow(vn, load)) continue;
    SCH_Wait_For(vn, load, STRICTLY_AFTER);
    VN_Requeue(clock, load);
    waits = true;
  }
  if (waits) return false;

  int cycle = clock.SCH_current_cycle;
  for (const VN* load : state.running_loads)
    if (must_follow(vn, load)) cycle = std::max(cycle, SCH_Load_Clear_Cycle(load, vn));
  if (cycle > clock.SCH_current_cycle) SCH_Enqueue_Vn(clock, vn, cycle);
  return cycle == clock.SCH_current_cycle;
}

void SCH_Memory_Order_Note_Scheduled(VN* vn) {
  if (!vn->trace_stat) return;
  auto& pending = state.pending_loads;
  if (const auto at = std::find(pending.begin(), pending.end(), vn); at != pending.end()) {
    pending.erase(at);
    if (TSCG_Trace().dag_trace_joined) state.running_loads.push_back(vn);
  }
  if (VN_Is_Store(vn)) state.stores.push_back(vn);
  if (VN_Is_Memory_Barrier(vn)) state.last_barrier = vn;
}

void SCH_Pending_Load_Add(VN* load) { state.pending_loads.push_back(load); }

bool SCH_Store_Since(const VN* load) {
  for (auto at = state.stores.rbegin(); at != state.stores.rend(); ++at) {
    if ((*at)->scheduled_cycle < load->scheduled_cycle) break;
    if (VN_May_Conflict(load, *at)) return true;
  }
  return false;
}

bool SCH_Barrier_Since(const VN* load) {
  return state.last_barrier && state.last_barrier->scheduled_cycle >= load->scheduled_cycle;
}
