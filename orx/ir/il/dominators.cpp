// The depth-first order of the blocks, and the dominator and reachability sets that are iterated over it.

#include "il/dominators.h"

#include "il/phase.h"
#include "p2mem/p2mem.h"

namespace {

// What dfo_number holds during the search.
enum SearchState { unvisited = -1, on_path = 0, finished = 1 };

void push_on_order(BBLOCK* block, BBLOCK* parent) {
  block->dfo_number = finished;
  block->dfo_parent = parent;
  block->dfo_next = std::exchange(DFO_first, block);
}

// When a block finishes, its finished predecessors are those that it reaches: they close a loop around it.
void finish(BBLOCK* block, BBLOCK* parent) {
  push_on_order(block, parent);
  auto closes_loop = [](const BBLOCK* pred) { return pred->dfo_number == finished; };
  if (std::none_of(block->preds.begin(), block->preds.end(), closes_loop)) return;

  DFO_has_loop = true;
  std::vector<BBLOCK*> entering;
  std::remove_copy_if(block->preds.begin(), block->preds.end(), std::back_inserter(entering), closes_loop);
  if (entering.empty() || (entering.size() == 1 && !BBLOCK_Is_Closed(entering.front()))) return;

  BBLOCK* pre_header = new_bblock();
  for (BBLOCK* pred : entering) redirect_flow_edge(pred, block, pre_header);
  add_flow_edge(pre_header, block);
  block->dfo_parent = pre_header;
  push_on_order(pre_header, parent);
}

void search_from(BBLOCK* entry) {
  struct Visit {
    BBLOCK* block;
    LIST<BBLOCK*> remaining_succs;
  };
  std::vector<Visit> path = {{entry, entry->succs}};
  entry->dfo_number = on_path;
  while (!path.empty()) {
    Visit& visit = path.back();
    if (visit.remaining_succs.empty()) {
      BBLOCK* block = visit.block;
      path.pop_back();
      finish(block, path.empty() ? nullptr : path.back().block);
    } else if (BBLOCK* succ = LIST_Pop(visit.remaining_succs); succ->dfo_number == unvisited) {
      succ->dfo_number = on_path;
      path.push_back({succ, succ->succs});
    }
  }
}

bool is_forward_edge(const BBLOCK* from, const BBLOCK* to) { return to->dfo_number > from->dfo_number; }

bit_set* new_singleton(const BBLOCK* block) {
  bit_set* set = BBLOCK_Set_New_Empty(BBLOCK_dom_set_pool);
  BBLOCK_Set_Add(set, block);
  return set;
}

// Shrinks each block's set to itself and what the sets of all its neighbours share, until nothing changes.
template <class Order>
void intersect_to_fixed_point(Order order, bit_set* BBLOCK::*set, LIST<BBLOCK*> BBLOCK::*neighbours) {
  for (bool changed = true; changed;) {
    changed = false;
    for (BBLOCK* block : order) {
      BBLOCK_Set_Remove(block->*set, block);
      for (BBLOCK* neighbour : block->*neighbours) changed |= BITSET_Intersect(block->*set, neighbour->*set);
      BBLOCK_Set_Add(block->*set, block);
    }
  }
}

// One pass from the last block to the first, which settles the forward edges. Tells whether a set grew.
bool propagate_reachables(bool along_back_edges) {
  bool changed = false;
  for (BBLOCK* block : dfo_bblocks_reversed()) {
    for (BBLOCK* succ : block->succs)
      if (along_back_edges || is_forward_edge(block, succ))
        changed |= BITSET_Unite(block->reachables, succ->reachables);
    BBLOCK_Set_Add(block->reachables, block);
  }
  return changed;
}

// Both kinds of reachability are kept in one field, so computing one loses the other.
void compute_forward_reachables(const phase_info& other_kind) {
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_DOM_Compute);
  invalidate_phase_info(other_kind);
  for (BBLOCK* block : BBLOCK_table)
    block->reachables = block->succs.empty() ? new_singleton(block) : BBLOCK_Set_New_Empty(BBLOCK_dom_set_pool);
  propagate_reachables(false);
}

// The immediate dominator of each block, by place in depth-first order, or ROOT for an entry or a block that two
// entries reach. A block's dominators are itself and those of its immediate dominator, which comes before it: the
// order lets each pass walk up from two predecessors to where their dominators meet. A block that no predecessor
// list leads to stays UNKNOWN, and keeps all blocks as dominators.
constexpr int ROOT = -1;
constexpr int UNKNOWN = -2;

std::vector<BBLOCK*> blocks_in_order() {
  std::vector<BBLOCK*> order;
  for (BBLOCK* block : dfo_bblocks()) order.push_back(block);
  return order;
}

std::vector<int> immediate_dominators() {
  std::vector<int> parents;
  std::vector<bool> is_entry;
  for (const BBLOCK* block : dfo_bblocks()) {
    const bool entry = std::find(entry_bblocks.begin(), entry_bblocks.end(), block) != entry_bblocks.end();
    is_entry.push_back(entry);
    parents.push_back(entry ? ROOT : UNKNOWN);
  }
  auto meet = [&](int a, int b) {
    while (a != b) {
      while (a > b) a = parents[a];
      while (b > a) b = parents[b];
    }
    return a;
  };
  for (bool changed = true; std::exchange(changed, false);) {
    for (const BBLOCK* block : dfo_bblocks()) {
      const int at = block->dfo_number;
      if (is_entry[at]) continue;
      int parent = UNKNOWN;
      for (const BBLOCK* pred : block->preds) {
        const int from = pred->dfo_number;
        if (from == unvisited || parents[from] == UNKNOWN) continue;
        parent = parent == UNKNOWN ? from : meet(from, parent);
      }
      if (parent != parents[at]) parents[at] = parent, changed = true;
    }
  }
  return parents;
}

}  // namespace

void DFO_Compute() {
  for (BBLOCK* block : BBLOCK_table) {
    block->dfo_number = unvisited;
    block->dfo_prev = block->dfo_next = block->dfo_parent = nullptr;
  }
  DFO_first = DFO_last = nullptr;
  DFO_has_loop = false;

  for (BBLOCK* entry : entry_bblocks)
    if (entry->dfo_number == unvisited) search_from(entry);

  int number = 0;
  for (BBLOCK* block : dfo_bblocks()) {
    block->dfo_number = number++;
    block->dfo_prev = std::exchange(DFO_last, block);
  }
}

void DOM_Compute() {
  require_phase_info(INFO_DFO_Compute);

  // The other sets are in the same pool.
  invalidate_phase_info(INFO_DOM_Reverse_Dominate_Compute);
  invalidate_phase_info(INFO_DOM_Reachable_Compute);
  invalidate_phase_info(INFO_DOM_All_Reachable_Compute);
  pool_rewind(BBLOCK_dom_set_pool);

  // A block that cannot be reached keeps the full set, and stands aside in the others.
  const std::vector<int> parents = immediate_dominators();
  const std::vector<BBLOCK*> order = blocks_in_order();
  for (BBLOCK* block : BBLOCK_table)
    if (block->dfo_number == unvisited) block->dominators = BBLOCK_Set_New_Full(BBLOCK_dom_set_pool);
  for (size_t at = 0; at < order.size(); at++) {
    BBLOCK* block = order[at];
    if (parents[at] == UNKNOWN)
      block->dominators = BBLOCK_Set_New_Full(BBLOCK_dom_set_pool);
    else if (parents[at] == ROOT)
      block->dominators = BBLOCK_Set_New_Empty(BBLOCK_dom_set_pool);
    else
      block->dominators = BITSET_Copy(order[parents[at]]->dominators, BBLOCK_dom_set_pool);
    BBLOCK_Set_Add(block->dominators, block);
  }
}

void DOM_Compute_Immediates() {
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_DOM_Compute);
  for (BBLOCK* block : BBLOCK_table) block->dom_parent = nullptr;
  const std::vector<int> parents = immediate_dominators();
  const std::vector<BBLOCK*> order = blocks_in_order();
  for (size_t at = 0; at < order.size(); at++) {
    BBLOCK* block = order[at];
    block->dom_parent = parents[at] == ROOT ? nullptr : parents[at] == UNKNOWN ? block->dfo_parent : order[parents[at]];
  }
}

void DOM_Reverse_Dominate_Compute() {
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_DOM_Compute);
  for (BBLOCK* block : BBLOCK_table) {
    auto goes_on = [&](const BBLOCK* succ) { return is_forward_edge(block, succ); };
    const bool is_exit = std::none_of(block->succs.begin(), block->succs.end(), goes_on);
    block->rev_doms = is_exit ? new_singleton(block) : BBLOCK_Set_New_Full(BBLOCK_dom_set_pool);
  }
  intersect_to_fixed_point(dfo_bblocks_reversed(), &BBLOCK::rev_doms, &BBLOCK::succs);
}

void DOM_Compute_Reverse_Dominate_Immediates() {
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_DOM_Reverse_Dominate_Compute);
  for (BBLOCK* block : BBLOCK_table) block->rev_dom_immd = nullptr;
  for (BBLOCK* block : dfo_bblocks()) {
    if (BITSET_Count(block->rev_doms) == 1) continue;  // only itself: spare the walk to the end
    BBLOCK* candidate = block->dfo_next;
    while (candidate && !DOM_Post_Dominates(candidate, block)) candidate = candidate->dfo_next;
    block->rev_dom_immd = candidate;
  }
}

void DOM_Reachable_Compute() { compute_forward_reachables(INFO_DOM_All_Reachable_Compute); }

void DOM_All_Reachable_Compute() {
  compute_forward_reachables(INFO_DOM_Reachable_Compute);
  while (propagate_reachables(true)) continue;
}
