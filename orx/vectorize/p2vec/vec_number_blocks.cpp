// Orders the blocks for the vectoriser. The arms of a condition are generated one after the other, so a dependence from
// the first arm to the second is only harmless if they keep the order in which they were written.
#include <algorithm>

#include "il/dominators.h"
#include "p2vec/dependence.h"
#include "p2vec/queries.h"

namespace {

constexpr int unvisited = -1;

int first_line_of(const BBLOCK* block) { return VEC_Position_Line(VEC_Stat_Position(block->first_stat)); }

struct Visit {
  explicit Visit(BBLOCK* block) : block(block), pending(block->succs.begin(), block->succs.end()) {
    // What is visited first comes last in the order.
    const bool second_is_later =
        pending.size() == 2 && first_line_of(pending[0]) != 0 && first_line_of(pending[1]) > first_line_of(pending[0]);
    if (!second_is_later) std::reverse(pending.begin(), pending.end());
  }

  BBLOCK* block;
  std::vector<BBLOCK*> pending;  // the next one last
};

void walk_from(BBLOCK* entry, std::vector<BBLOCK*>& finished) {
  std::vector<Visit> path;
  auto enter = [&](BBLOCK* block) {
    if (block->dfo_number != unvisited) return;
    block->dfo_number = 0;
    block->dfo_parent = path.empty() ? nullptr : path.back().block;
    path.emplace_back(block);
  };
  for (enter(entry); !path.empty();) {
    if (std::vector<BBLOCK*>& pending = path.back().pending; !pending.empty()) {
      BBLOCK* succ = pending.back();
      pending.pop_back();
      enter(succ);
    } else {
      finished.push_back(path.back().block);
      path.pop_back();
    }
  }
}

}  // namespace

void VEC_Number_Blocks() {
  for (BBLOCK* block : BBLOCK_table) block->dfo_number = unvisited;
  std::vector<BBLOCK*> order;
  for (BBLOCK* entry : entry_bblocks) walk_from(entry, order);
  std::reverse(order.begin(), order.end());

  DFO_first = DFO_last = nullptr;
  for (BBLOCK* block : order) {
    block->dfo_number = DFO_last ? DFO_last->dfo_number + 1 : 0;
    block->dfo_prev = DFO_last;
    block->dfo_next = nullptr;
    (DFO_last ? DFO_last->dfo_next : DFO_first) = block;
    DFO_last = block;
  }
}
