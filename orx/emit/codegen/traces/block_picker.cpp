// Picks traces by whole straight runs of mis. A long run of vector code is cut along its dependences, as a trial DAG
// shows them, so that few vectors are live across the cut.

#include <algorithm>
#include <deque>

#include "codegen/traces/driver.h"
#include "codegen/traces/picker.h"
#include "codegen/valuenodes/dag.h"
#include "codegen/valuenodes/loc_set.h"
#include "codegen/valuenodes/search.h"
#include "codegen/valuenodes/vn.h"
#include "util/scoped_value.h"
#include "util/streams.h"

namespace {

constexpr float RARE_EDGE = 0.1f;

using trace_block = std::deque<mi*>;

// What is left of the run that was cut last, in the order in which it is to be taken.
std::deque<mi*> pending;

bool is_waiting(const mi* m) { return !MI_Is_Compact(m) && !m->on_trace; }
bool makes_code(const mi* m) { return MI_Is_Uncompact(m) && !OPER_Is_Pseudo(m->stat->oper); }

trace_block TS_Block_Of(mi* member) {
  trace_block block = {member};
  auto runs_on = [](const mi* from, const mi* to) { return !MI_Is_Split(from) && !MI_Is_Join(to); };
  for (mi* m; m = block.front()->preds.front(), is_waiting(m) && runs_on(m, block.front());) block.push_front(m);
  for (mi* m; m = block.back()->succs.front(), is_waiting(m) && runs_on(block.back(), m);) block.push_back(m);
  return block;
}

bool uses_vectors(const mi* m) {
  if (!MI_Is_Uncompact(m)) return false;
  for (const VALUE* value : m->stat->oper->values())
    if (VALUE_Is_Vector_Temp(value)) return true;
  return false;
}

bool may_be_added(const trace_block& block) {
  return TS_Trace_Length() + int(block.size()) <= P3OPT_max_trace_length ||
         std::none_of(block.begin(), block.end(), uses_vectors);
}

void TS_Grow_By_Blocks(trace_block block) {
  for (trace_direction direction = TRACE_DOWN; may_be_added(block);) {
    if (direction == TRACE_UP) std::reverse(block.begin(), block.end());
    for (mi* m : block) {
      TS_Add_To_Trace(m, direction);
      if (TS_Trace_Length() > P3OPT_max_trace_length) return;
    }
    mi *below = TS_Next(TRACE_DOWN, RARE_EDGE), *above = TS_Next(TRACE_UP, RARE_EDGE);
    if (!below && !above) return;
    direction = below && (!above || below->expect >= above->expect) ? TRACE_DOWN : TRACE_UP;
    block = TS_Block_Of(direction == TRACE_DOWN ? below : above);
  }
}

void TS_Simulate_Locations(const trace_block& block) {
  std::vector<trace_stat*> stats;
  for (mi* m : block) {
    if (!makes_code(m)) continue;
    stats.push_back(TSTAT_Of_Mi(m));
    stats.back()->ts_ptr = m;
  }
  // The values' records are told apart by trace number, and the real trace is not to find these.
  scoped_value number(TSCG_Trace().TSCG_trace_number, TSCG_Trace().TSCG_trace_number - INT32_MAX);
  scoped_value estimating(TSCG_Trace().dag_estimating, true);
  DAG_Trace_Init();
  static trace_dag dag;  // only the nodes are wanted; the lists are kept for their capacity
  DAG_Create_Trace_Nodes(dag, nullptr, nullptr, nullptr, stats, CG_Routine().CG_Empty_Temp_Set, false, nullptr);
}

// Every predecessor of a node comes before it; a statement without a result ends the lives of its operands, so it
// comes as soon as it can.
void TS_Simulated_Order_Visit(VN* vn, int generation, std::deque<mi*>& order) {
  if (std::exchange(vn->search_mark, generation) == generation) return;
  for (VN* above : VN_Collect_Predecessors(vn)) TS_Simulated_Order_Visit(above, generation, order);
  if (vn->trace_stat) order.push_back(vn->trace_stat->ts_ptr);
  auto release = [&](VN* follower) {
    if (VN_Decrement_Predecessors_Left(follower) == 0 && follower->trace_stat && !follower->value)
      TS_Simulated_Order_Visit(follower, generation, order);
  };
  for (VN* reader : vn->reading.reversed()) release(reader);
  for (VN_EDGE edge : vn->constrained) release(edge.vn());
}

std::deque<mi*> TS_Simulated_Order() {
  for (VN* vn : VN_Store().VN_table) vn->predecessors_left = vn->operands.size() + vn->constraining.size();
  std::deque<mi*> order;
  const int generation = ++VN_Store().VN_search_generation;
  for (VN* vn : VN_Store().VN_table)
    if (vn->trace_stat) TS_Simulated_Order_Visit(vn, generation, order);
  // Nothing can be moved below the branch or return that ends the run.
  std::stable_partition(order.begin(), order.end(), [](const mi* m) { return !MI_Is_Split(m) && !m->is_return; });
  return order;
}

// Marks mis of the order for the trace, up to one past the longest trace, and gives back those that are left.
std::deque<mi*> TS_Take_Simulated(std::deque<mi*> order) {
  for (int taken = 0; taken <= P3OPT_max_trace_length && !order.empty(); taken++) {
    order.front()->on_trace = true;
    order.pop_front();
  }
  return order;
}

// The trace gets the marked mis, and the others that lie among them move below it.
void TS_Split_Block(trace_block block) {
  while (!block.back()->on_trace) block.pop_back();
  mi* lowest = block.back();
  for (mi* m : block) {
    if (m->on_trace || !makes_code(m)) {
      TS_Add_To_Trace(m, TRACE_DOWN);
    } else {
      MI_Bypass(m);
      MI_Insert_On_Edge(lowest, m, lowest->succs.front());
      lowest = m;
    }
    if (lowest != block.back() && MI_Is_Uncompact(m)) m->stale_live_info = true;
  }
}

}  // namespace

void TS_Forget_Simulation() { pending.clear(); }

namespace {

// The trial DAG takes its records from the value-node pool; they go with the pick, before the real trace begins.
pool_mark_record simulation_mark;

}  // namespace

void TS_Simulation_Pool_Open() { pool_save_mark(VN_Pool(), &simulation_mark); }

void TS_Simulation_Pool_Close() {
  pool_restore_mark(VN_Pool(), simulation_mark);
  cg_trace_restart();
}

void TS_Pick_Simulated() {
  const trace_block block = TS_Block_Of(pending.empty() ? TS_Choose_Seed() : pending.front());
  if (may_be_added(block)) {
    pending.clear();
    return TS_Grow_By_Blocks(block);
  }
  TS_Simulation_Pool_Open();
  if (pending.empty()) {
    TS_Simulate_Locations(block);
    pending = TS_Simulated_Order();
  }
  pending = TS_Take_Simulated(std::move(pending));
  if (!pending.empty())
    TS_Split_Block(block);
  else
    for (mi* m : block) TS_Add_To_Trace(m, TRACE_DOWN);
  TS_Simulation_Pool_Close();
}

void TS_Block_Dump(mi* member) {
  for (const mi* m : TS_Block_Of(member))
    fprintf(info_output_file, "%c%s%s", m->on_trace ? '*' : ' ', m->stale_live_info ? "! " : "  ",
            TS_Trace_Mi_Format(m).c_str());
}
