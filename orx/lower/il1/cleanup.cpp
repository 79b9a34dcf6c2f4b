#include "il1/cleanup.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "il/flow_graph.h"
#include "il1/def_ref.h"
#include "il1/emit.h"

namespace {

// The blocks that can run, each before those that it leads to by a forward edge.
std::vector<BBLOCK*> reverse_post_order() {
  // Each block goes on the path, and into the order, once at most.
  std::vector<BBLOCK*> order;
  order.reserve(BBLOCK_Count());
  std::vector<bool> seen(BBLOCK_Count());
  std::vector<std::pair<BBLOCK*, LIST<BBLOCK*>>> path;
  path.reserve(BBLOCK_Count() + 1);
  path.emplace_back(nullptr, entry_bblocks);
  while (!path.empty()) {
    auto& [block, remaining] = path.back();
    if (remaining.empty()) {
      if (block) order.push_back(block);
      path.pop_back();
    } else if (BBLOCK* next = LIST_Pop(remaining); !seen[next->number]) {
      seen[next->number] = true;
      path.emplace_back(next, next->succs);
    }
  }
  std::reverse(order.begin(), order.end());
  return order;
}

// Tells which statements every path passes first. The optimiser's analysis will not do here: it adds blocks, and its
// sets grow with the square of the routine.
class Dominance {
 public:
  Dominance() : node_(BBLOCK_Count(), kUnreached), place_(STAT_Count()), placed_(BBLOCK_Count()) {
    const std::vector<BBLOCK*> order = reverse_post_order();
    int nodes = kRoot + 1;
    for (const BBLOCK* block : order) node_[block->number] = nodes++;
    parent_.assign(nodes, kUnreached);
    passed_.assign(nodes, 0);
    for (const BBLOCK* entry : entry_bblocks) parent_[node_[entry->number]] = kRoot;
    while (refine_parents(order)) continue;
    number_subtrees();
  }

  // Both statements are in the routine: the copy in hand, the one definition of its source, or a reader of it.
  bool precedes_always(const STAT* first, const STAT* later) {
    const int a = node_[first->bblock->number], b = node_[later->bblock->number];
    if (b == kUnreached || a == kUnreached) return b == kUnreached;
    if (a == b) {
      place_stats_of(first->bblock);
      return place_[first->number] < place_[later->number];
    }
    return start_[a] <= start_[b] && start_[b] < start_[a] + size_[a];
  }

 private:
  static constexpr int kUnreached = -1, kRoot = 0;

  // Only a block that holds both statements of a question is numbered, when it is first asked about: on a long
  // routine numbering all would wait on memory at every statement, for the few blocks that hold a copy and its
  // readers. The phase only removes statements meanwhile, which keeps the order of those that stay.
  void place_stats_of(const BBLOCK* block) {
    if (std::exchange(placed_[block->number], true)) return;
    int at = 0;
    for (const STAT* stat : block->stats()) place_[stat->number] = at++;
  }

  // Where the chains up from a predecessor and from `parent`, where the chains of the block's earlier predecessors
  // met, meet. Every node passed for the block lies below `parent`, so a chain that reaches one runs into `parent`: a
  // join of many predecessors down one long chain, such as that of a switch whose cases are tested one after the
  // other, walks each node once rather than once for each predecessor.
  int common_ancestor(int parent, int other) {
    int a = other, b = parent;
    while (a != b) {
      if (a > b) {
        if (passed_[a] == walk_) return b;
        passed_[a] = walk_;
        a = parent_[a];
      } else {
        passed_[b] = walk_;
        b = parent_[b];
      }
    }
    return a;
  }

  bool refine_parents(const std::vector<BBLOCK*>& order) {
    bool changed = false;
    for (const BBLOCK* block : order) {
      int& parent = parent_[node_[block->number]];
      const int before = parent;
      ++walk_;
      for (const BBLOCK* pred : block->preds) {
        const int other = node_[pred->number];
        if (other == kUnreached || parent_[other] == kUnreached) continue;
        parent = parent == kUnreached ? other : common_ancestor(parent, other);
      }
      changed |= parent != before;
    }
    return changed;
  }

  // A parent has a lower number than its children, so two sweeps give each subtree an interval.
  void number_subtrees() {
    const int nodes = parent_.size();
    size_.assign(nodes, 1);
    for (int node = nodes - 1; node > kRoot; --node) size_[parent_[node]] += size_[node];
    start_.assign(nodes, 0);
    std::vector<int> used(nodes, 1);
    for (int node = kRoot + 1; node < nodes; ++node) {
      start_[node] = start_[parent_[node]] + used[parent_[node]];
      used[parent_[node]] += size_[node];
    }
  }

  std::vector<int> node_, place_;           // by block and statement number
  std::vector<char> placed_;                // by block number
  std::vector<int> parent_, start_, size_;  // by node
  std::vector<int> passed_;                 // by node: the block whose walk last passed it
  int walk_ = 0;
};

bool is_copy_of_single_def(const OPER* op) {
  const TEMP *copy = VALUE_As_Temp(op->dest()), *source = VALUE_As_Temp(op->src1());
  return TEMP_Single_Def(source) && source != copy && source->dtype == copy->dtype;
}

// A reader that the copy does not always precede may want the value of an earlier trip round a loop, when the source
// has moved on.
void propagate_copy(STAT* copy, Dominance& dominance) {
  VALUE *dest = copy->oper->dest(), *source = copy->oper->src1();
  if (dominance.precedes_always(TEMP_Single_Def(source), copy)) {
    TEMP_Filter_Refs(VALUE_As_Temp(dest), [&](STAT* reader) {
      if (reader->oper->is(OP_PCALL) || !dominance.precedes_always(copy, reader)) return true;
      for (VALUE*& operand : reader->oper->uses()) operand = operand == dest ? source : operand;
      TEMP_Add_Ref(source, reader);
      il1_lower_changed = true;
      return false;
    });
  }
  IL1_Remove_Stat_If_Unused(copy);
}

// A branch must keep both its targets, however empty.
bool is_needless_dead_end(BBLOCK* block) {
  return BBLOCK_Is_Empty(block) && block->succs.empty() && !LIST_Member(entry_bblocks, block) &&
         std::all_of(block->preds.begin(), block->preds.end(), BBLOCK_Only_Succ);
}

}  // namespace

void IL1_Propagate_Copies() {
  std::optional<Dominance> dominance;
  for (STAT* stat : routine_stats()) {
    const OPER* op = stat->oper;
    // The group first: the lists of the destination's temp are two more waits on memory on a long routine.
    const bool is_address_or_sum = op->is(OP_SADDR, OP_STADDR, OP_AADDR, OP_ATADDR, OP_GADD);
    if (!is_address_or_sum && !op->is(OP_ASSIGN)) continue;
    if (TEMP_Single_Def(op->value_in(SLOT_dest)) != stat) continue;
    if (is_address_or_sum) {
      IL1_Remove_Stat_If_Unused(stat);
    } else if (is_copy_of_single_def(op)) {
      if (!dominance) dominance.emplace();
      propagate_copy(stat, *dominance);
    }
  }
}

void IL1_Remove_Unreachable_Blocks() {
  for (bool deleted = true; deleted;) {
    deleted = false;
    for (BBLOCK* block : BBLOCK_table) {
      if (LIST_Member(entry_bblocks, block)) continue;
      if (block->preds.empty() || is_needless_dead_end(block)) {
        delete_bblock(block);
        deleted = true;
      }
    }
  }
}
