// The depth-first order of the blocks, and the sets of dominators, post-dominators and reachable blocks that each block
// keeps.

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
  std::vector<Visit> path;
  path.reserve(BBLOCK_Count());  // the path holds each block once at most
  path.push_back({entry, entry->succs});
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

// Where the post-dominators start: a block with back edges only counts as an exit.
bool is_exit(const BBLOCK* block) {
  auto goes_on = [&](const BBLOCK* succ) { return is_forward_edge(block, succ); };
  return std::none_of(block->succs.begin(), block->succs.end(), goes_on);
}

// Runs passes of `step` over the blocks in depth-first order, or in its reverse, until a pass changes no block's
// `set`. Each step updates the set in place; its value before the step is kept in one scratch set to tell.
template <class Step>
void settle(bit_set* BBLOCK::*set, bool reversed, Step step) {
  bit_set* before = BBLOCK_Dom_Set_New_Empty();
  for (int pass = 0, changed = true; changed; pass++) {
    changed = false;
    auto visit = [&](BBLOCK* block) {
      BBLOCK_Dom_Set_Assign(before, block->*set);
      step(block, pass);
      if (!BBLOCK_Set_Equal(before, block->*set)) changed = true;
    };
    if (reversed)
      for (BBLOCK* block : dfo_bblocks_reversed()) visit(block);
    else
      for (BBLOCK* block : dfo_bblocks()) visit(block);
  }
}

// Both kinds of reachability are kept in one field, so computing one loses the other.
void compute_reachables(const phase_info& other_kind, bool along_back_edges) {
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_DOM_Compute);
  invalidate_phase_info(other_kind);
  for (BBLOCK* block : BBLOCK_table)
    block->reachable = block->succs.empty() ? BBLOCK_Dom_Set_New_Singleton(block) : BBLOCK_Dom_Set_New_Empty();
  // Without back edges the first pass in reverse order settles it; with them, later passes go round the loops.
  settle(&BBLOCK::reachable, true, [&](BBLOCK* block, int pass) {
    for (const BBLOCK* succ : block->succs)
      if ((along_back_edges && pass > 0) || is_forward_edge(block, succ))
        BBLOCK_Dom_Set_Unite(block->reachable, succ->reachable);
    BBLOCK_Dom_Set_Add(block->reachable, block);
  });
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

  // Every set of the family goes, so the analyses that keep one go with them.
  invalidate_phase_info(INFO_DOM_Compute_Immediates);
  invalidate_phase_info(INFO_DOM_Reverse_Dominate_Compute);
  invalidate_phase_info(INFO_DOM_Reachable_Compute);
  invalidate_phase_info(INFO_DOM_All_Reachable_Compute);
  pool_reset(BBLOCK_dom_set_pool);
  for (BBLOCK* block : BBLOCK_table) {
    block->reachable = block->rev_dominators = nullptr;
    block->dominators = BBLOCK_Dom_Set_New_Full();
  }
  for (BBLOCK* entry : entry_bblocks) BBLOCK_Dom_Set_Assign_Singleton(entry->dominators, entry);

  // A block that cannot be reached keeps the full set, so as a predecessor it leaves the intersection as it is.
  settle(&BBLOCK::dominators, false, [](BBLOCK* block, int) {
    for (const BBLOCK* pred : block->preds) BBLOCK_Dom_Set_Intersect(block->dominators, pred->dominators);
    BBLOCK_Dom_Set_Add(block->dominators, block);
  });
}

// A block's immediate dominator dominates its depth-first parent, which dominates nothing that the block's strict
// dominators do not: the nearest dominator of the block up the parent's chain is the immediate one.
void DOM_Compute_Immediates() {
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_DOM_Compute);
  for (BBLOCK* block : BBLOCK_table) block->dom_parent = nullptr;
  for (BBLOCK* block : dfo_bblocks()) {
    BBLOCK* candidate = block->dfo_parent;
    while (candidate && !BITSET_Member(block->dominators, candidate->number)) candidate = candidate->dom_parent;
    block->dom_parent = candidate;
  }
}

void DOM_Reverse_Dominate_Compute() {
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_DOM_Compute);
  for (BBLOCK* block : BBLOCK_table)
    block->rev_dominators = is_exit(block) ? BBLOCK_Dom_Set_New_Singleton(block) : BBLOCK_Dom_Set_New_Full();
  settle(&BBLOCK::rev_dominators, true, [](BBLOCK* block, int) {
    for (const BBLOCK* succ : block->succs) BBLOCK_Dom_Set_Intersect(block->rev_dominators, succ->rev_dominators);
    BBLOCK_Dom_Set_Add(block->rev_dominators, block);
  });
}

// The strict post-dominators of a block all come after it in depth-first order, nearest first, since its forward
// edges lead through them in turn to an exit.
void DOM_Compute_Reverse_Dominate_Immediates() {
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_DOM_Reverse_Dominate_Compute);
  for (BBLOCK* block : BBLOCK_table) block->rev_dom_immd = nullptr;
  for (BBLOCK* block : dfo_bblocks()) {
    BBLOCK* after = block->dfo_next;
    while (after && !BITSET_Member(block->rev_dominators, after->number)) after = after->dfo_next;
    block->rev_dom_immd = after;
  }
}

void DOM_Reachable_Compute() { compute_reachables(INFO_DOM_All_Reachable_Compute, false); }

void DOM_All_Reachable_Compute() { compute_reachables(INFO_DOM_Reachable_Compute, true); }
