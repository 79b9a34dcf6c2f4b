// The depth-first order of the blocks, the trees of dominators and post-dominators, and the reachability sets.

#include "il/dominators.h"

#include "il/phase.h"
#include "p2mem/p2mem.h"
#include "util/grouped_lists.h"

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

// Reachability is answered by a walk for each question, over the edges as they stood when it was computed: the
// vectoriser asks about the loops that are still to come while it links generated code in place of others. A forward
// edge leads to a later place, so a walk towards a block goes no further than its place, and between two blocks of
// one loop it stays among that loop's blocks, which the vectoriser's order keeps together. A set of blocks for every
// block would cost the square of a long routine's blocks, in memory and in the work of uniting them, where the
// vectoriser asks a few questions about each loop.
constexpr int NOWHERE = -1;  // a block that cannot be reached and has successors, or one made since: reaches nothing
constexpr int ALONE = -2;    // a block that cannot be reached and has no successor: reaches itself

class ReachGraph {
 public:
  void build(bool along_back_edges) {
    along_back_edges_ = along_back_edges;
    for (BBLOCK* block : BBLOCK_table) block->reach_place = block->succs.empty() ? ALONE : NOWHERE;
    int places = 0;
    for (BBLOCK* block : dfo_bblocks()) block->reach_place = places++;
    first_succ_.clear();
    succ_places_.clear();
    for (BBLOCK* block : dfo_bblocks()) {
      first_succ_.push_back(succ_places_.size());
      for (const BBLOCK* succ : block->succs)
        if (along_back_edges || is_forward_edge(block, succ)) succ_places_.push_back(succ->reach_place);
    }
    first_succ_.push_back(succ_places_.size());
    visited_.assign(places, 0);
    question_ = 0;
  }

  bool reaches(const BBLOCK* from, const BBLOCK* to) {
    if (from == to) return from->reach_place != NOWHERE;
    const int start = from->reach_place, target = to->reach_place;
    if (start < 0 || target < 0 || (!along_back_edges_ && start > target)) return false;
    if (++question_ == 0) {
      std::fill(visited_.begin(), visited_.end(), 0);
      question_ = 1;
    }
    visited_[start] = question_;
    pending_.assign(1, start);
    while (!pending_.empty()) {
      const int place = pending_.back();
      pending_.pop_back();
      for (int at = first_succ_[place]; at < first_succ_[place + 1]; ++at) {
        const int succ = succ_places_[at];
        if (succ == target) return true;
        if ((along_back_edges_ || succ < target) && visited_[succ] != question_) {
          visited_[succ] = question_;
          pending_.push_back(succ);
        }
      }
    }
    return false;
  }

 private:
  bool along_back_edges_ = false;
  std::vector<int> first_succ_;    // by place, and one past the last: where its successors start in succ_places_
  std::vector<int> succ_places_;   // the places of the successors, of the forward edges alone unless along_back_edges_
  std::vector<unsigned> visited_;  // by place: the last question whose walk passed it
  std::vector<int> pending_;
  unsigned question_ = 0;
};

ReachGraph reach_graph;

// Both kinds of reachability are answered by one graph, so computing one loses the other.
void compute_reachables(const phase_info& other_kind, bool along_back_edges) {
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_DOM_Compute);
  invalidate_phase_info(other_kind);
  reach_graph.build(along_back_edges);
}

// The immediate dominator of each block, by place in depth-first order, or ROOT for an entry or a block that two
// entries reach. A block's dominators are itself and those of its immediate dominator, which comes before it: the
// order lets each pass walk up from two predecessors to where their dominators meet. A block that no predecessor
// list leads to stays UNKNOWN, and keeps all blocks as dominators.
constexpr int ROOT = -1;
constexpr int UNKNOWN = -2;

// The places that the walks for one block have passed, since its first predecessor.
class Passed {
 public:
  explicit Passed(int count) : walk_(count, 0) {}
  void next_block() { ++current_; }
  bool has(int place) const { return walk_[place] == current_; }
  void add(int place) { walk_[place] = current_; }

 private:
  std::vector<int> walk_;  // the block whose walk last passed each place
  int current_ = 0;
};

// Where the chains of parents up from `from` and from `parent`, where the chains of a block's earlier predecessors
// met, meet, when each parent ranks before its child. Every place passed for the block lies below `parent`, so a chain
// that reaches one runs into `parent`: a block with many predecessors down one long chain, such as the join of a
// switch whose cases are tested one after the other, walks each place once rather than once for each predecessor.
int meet(const std::vector<int>& parents, Passed& passed, int from, int parent) {
  int a = from, b = parent;
  while (a != b) {
    for (; a > b; a = parents[a]) {
      if (passed.has(a)) return b;
      passed.add(a);
    }
    for (; b > a; b = parents[b]) passed.add(b);
  }
  return a;
}

std::vector<BBLOCK*> blocks_in_order() {
  std::vector<BBLOCK*> order;
  order.reserve(BBLOCK_Count());
  for (BBLOCK* block : dfo_bblocks()) order.push_back(block);
  return order;
}

std::vector<int> immediate_dominators() {
  std::vector<int> parents;
  std::vector<bool> is_entry;
  parents.reserve(BBLOCK_Count());
  is_entry.reserve(BBLOCK_Count());
  for (const BBLOCK* block : dfo_bblocks()) {
    const bool entry = std::find(entry_bblocks.begin(), entry_bblocks.end(), block) != entry_bblocks.end();
    is_entry.push_back(entry);
    parents.push_back(entry ? ROOT : UNKNOWN);
  }
  Passed passed(parents.size());
  for (bool changed = true; std::exchange(changed, false);) {
    for (const BBLOCK* block : dfo_bblocks()) {
      const int at = block->dfo_number;
      if (is_entry[at]) continue;
      int parent = UNKNOWN;
      passed.next_block();
      for (const BBLOCK* pred : block->preds) {
        const int from = pred->dfo_number;
        if (from == unvisited || parents[from] == UNKNOWN) continue;
        parent = parent == UNKNOWN ? from : meet(parents, passed, from, parent);
      }
      if (parent != parents[at]) parents[at] = parent, changed = true;
    }
  }
  return parents;
}

// Every path from a block to an exit passes its post-dominators. They are found as the dominators are, over the
// edges reversed and from one exit that the exits lead to, where a block is ranked by the reverse post-order of a
// search back from that exit; a block with forward edges reaches an exit along them. By place in depth-first order,
// as immediate_dominators gives them: ROOT where that exit is the nearest.
std::vector<int> immediate_post_dominators() {
  const std::vector<BBLOCK*> order = blocks_in_order();
  const int exit = order.size();
  std::vector<bool> exits(exit);
  GroupedLists<int> entered_from(exit + 1);  // by the reversed edges, from block to predecessor
  for (int at = 0; at < exit; at++) {
    exits[at] = is_exit(order[at]);
    if (exits[at])
      entered_from.add(exit, at);
    else
      for (const BBLOCK* succ : order[at]->succs) entered_from.add(succ->dfo_number, at);
  }
  entered_from.group();

  // The rank of each block, by a search back from the exit, which itself ranks first.
  std::vector<int> rank(exit + 1, UNKNOWN);
  std::vector<int> ranked;
  ranked.reserve(exit + 1);
  struct Visit {
    int at;
    int next;
  };
  std::vector<Visit> path;
  path.reserve(exit + 1);  // each block once at most, as `ranked`
  path.push_back({exit, 0});
  rank[exit] = 0;
  while (!path.empty()) {
    Visit& visit = path.back();
    const Span<const int> preds = entered_from[visit.at];
    if (visit.next == preds.size()) {
      ranked.push_back(visit.at);
      path.pop_back();
    } else if (const int pred = preds[visit.next++]; rank[pred] == UNKNOWN) {
      rank[pred] = 0;
      path.push_back({pred, 0});
    }
  }
  std::reverse(ranked.begin(), ranked.end());
  for (size_t at = 0; at < ranked.size(); at++) rank[ranked[at]] = at;

  std::vector<int> parents(exit + 1, UNKNOWN);  // by rank
  parents[0] = 0;
  Passed passed(exit + 1);
  for (bool changed = true; std::exchange(changed, false);) {
    for (size_t at = 1; at < ranked.size(); at++) {
      const int place = ranked[at];
      int parent = exits[place] ? 0 : UNKNOWN;
      passed.next_block();
      if (!exits[place])
        for (const BBLOCK* succ : order[place]->succs)
          if (const int from = rank[succ->dfo_number]; from != UNKNOWN && parents[from] != UNKNOWN)
            parent = parent == UNKNOWN ? from : meet(parents, passed, from, parent);
      if (parent != parents[at]) parents[at] = parent, changed = true;
    }
  }

  std::vector<int> by_place(exit, UNKNOWN);
  for (size_t at = 1; at < ranked.size(); at++)
    if (const int parent = parents[at]; parent != UNKNOWN) by_place[ranked[at]] = parent == 0 ? ROOT : ranked[parent];
  return by_place;
}

// Places each block of `order` in the tree of `parents` (by place in `order`, where a parent comes before its
// children; ROOT for a root), as a walk down the tree would enter and leave them: a block's span holds the spans of
// the blocks below it. A block with an UNKNOWN parent, those below it, and those outside `order` count as below every
// block. Gives the clock past the last place.
int place_in_tree(const std::vector<BBLOCK*>& order, const std::vector<int>& parents, TREE_PLACE BBLOCK::*place) {
  for (BBLOCK* block : BBLOCK_table) block->*place = {-1, -1, true};
  const int count = order.size();
  std::vector<int> span(count, 1);  // the blocks at and below each
  for (int at = count - 1; at >= 0; at--)
    if (parents[at] >= 0) span[parents[at]] += span[at];
  // Each block is entered right after its parent or after the spans of its elder siblings.
  std::vector<int> next_entry(count);
  int clock = 0;
  for (int at = 0; at < count; at++) {
    const int parent = parents[at];
    if (parent == UNKNOWN || (parent >= 0 && (order[parent]->*place).below_all)) continue;
    const int entered = parent == ROOT ? clock : next_entry[parent];
    if (parent == ROOT)
      clock += span[at];
    else
      next_entry[parent] += span[at];
    next_entry[at] = entered + 1;
    order[at]->*place = {entered, entered + span[at] - 1, false};
  }
  return clock;
}

// Each block's immediate dominator, from `parents` as immediate_dominators gives them.
void set_dom_parents(const std::vector<BBLOCK*>& order, const std::vector<int>& parents) {
  for (BBLOCK* block : BBLOCK_table) block->dom_parent = nullptr;
  for (size_t at = 0; at < order.size(); at++) {
    BBLOCK* block = order[at];
    block->dom_parent = parents[at] == ROOT ? nullptr : parents[at] == UNKNOWN ? block->dfo_parent : order[parents[at]];
  }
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

  // The analyses that build on these.
  invalidate_phase_info(INFO_DOM_Reverse_Dominate_Compute);
  invalidate_phase_info(INFO_DOM_Reachable_Compute);
  invalidate_phase_info(INFO_DOM_All_Reachable_Compute);

  // A block that cannot be reached, or that no predecessor list leads to, keeps the full set. The tree is placed from
  // the immediate dominators, so they are kept on the way: the search for them is the costly part of either analysis,
  // and writing them touches the lines of the blocks that placing them writes already.
  const std::vector<BBLOCK*> order = blocks_in_order();
  const std::vector<int> parents = immediate_dominators();
  place_in_tree(order, parents, &BBLOCK::dom_place);
  set_dom_parents(order, parents);
  provide_phase_info(INFO_DOM_Compute_Immediates);
}

void DOM_Compute_Immediates() {
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_DOM_Compute);
  // Building the dominators just now set them.
  if (phase_info_valid(INFO_DOM_Compute_Immediates)) return;
  set_dom_parents(blocks_in_order(), immediate_dominators());
}

void DOM_Reverse_Dominate_Compute() {
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_DOM_Compute);
  // A block that cannot be reached keeps the set it starts with: itself alone when it is an exit, else all blocks.
  // Such an exit is placed past the tree, where no other block's place holds it.
  // Post-dominators come after a block in depth-first order, so the tree is placed from the last block.
  std::vector<BBLOCK*> order = blocks_in_order();
  std::vector<int> parents = immediate_post_dominators();
  const int last = order.size() - 1;
  std::reverse(order.begin(), order.end());
  std::reverse(parents.begin(), parents.end());
  for (int& parent : parents)
    if (parent >= 0) parent = last - parent;
  int clock = place_in_tree(order, parents, &BBLOCK::rev_dom_place);
  for (BBLOCK* block : BBLOCK_table)
    if (block->dfo_number == unvisited && is_exit(block)) block->rev_dom_place = {clock, clock, false}, ++clock;
}

void DOM_Compute_Reverse_Dominate_Immediates() {
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_DOM_Reverse_Dominate_Compute);
  for (BBLOCK* block : BBLOCK_table) block->rev_dom_immd = nullptr;
  // The strict post-dominators of a block all come after it in depth-first order, nearest first, since its forward
  // edges lead through them in turn to an exit.
  const std::vector<int> parents = immediate_post_dominators();
  const std::vector<BBLOCK*> order = blocks_in_order();
  for (size_t at = 0; at < order.size(); at++)
    if (parents[at] != ROOT)
      order[at]->rev_dom_immd = parents[at] == UNKNOWN ? order[at]->dfo_next : order[parents[at]];
}

void DOM_Reachable_Compute() { compute_reachables(INFO_DOM_All_Reachable_Compute, false); }

void DOM_All_Reachable_Compute() { compute_reachables(INFO_DOM_Reachable_Compute, true); }

bool DOM_Reaches(const BBLOCK* a, const BBLOCK* b) { return reach_graph.reaches(a, b); }
