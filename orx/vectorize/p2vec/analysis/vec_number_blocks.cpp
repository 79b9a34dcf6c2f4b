// Orders the blocks for the vectoriser. The arms of a condition are generated one after the other, so a dependence from
// the first arm to the second is only harmless if they keep the order in which they were written.
//
// The generator walks a loop from its header along the order, and takes the block after an inner loop's latch for the
// next block of the outer loop, so each loop's blocks must stand together behind its header. A depth-first order alone
// does not promise that: where the walk takes the arm of a branch that stays in the loop before the arm that leaves
// it, the blocks behind the exit come between the loop's own. Which arm it takes first may depend on the source lines.
#include <algorithm>
#include <vector>

#include "il/dominators.h"
#include "il/phase.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/records/queries.h"
#include "util/small_vector.h"

namespace {

constexpr int unvisited = -1;
// Room for the successors of a block, and for the loops around one, without the heap in nearly every case.
constexpr int USUAL_SUCCESSORS = 2;
constexpr int USUAL_NEST_DEPTH = 6;
using NestKey = SmallVector<int, USUAL_NEST_DEPTH>;

int first_line_of(const BBLOCK* block) { return VEC_Position_Line(VEC_Stat_Position(block->first_stat)); }

struct Visit {
  explicit Visit(BBLOCK* block) : block(block), pending(block->succs.begin(), block->succs.end()) {
    // What is visited first comes last in the order.
    const bool second_is_later =
        pending.size() == 2 && first_line_of(pending[0]) != 0 && first_line_of(pending[1]) > first_line_of(pending[0]);
    if (!second_is_later) std::reverse(pending.begin(), pending.end());
  }

  BBLOCK* block;
  SmallVector<BBLOCK*, USUAL_SUCCESSORS> pending;  // the next one last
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
    if (auto& pending = path.back().pending; !pending.empty()) {
      BBLOCK* succ = pending.back();
      pending.pop_back();
      enter(succ);
    } else {
      finished.push_back(path.back().block);
      path.pop_back();
    }
  }
}

void link_in_order(const std::vector<BBLOCK*>& order) {
  DFO_first = DFO_last = nullptr;
  for (BBLOCK* block : order) {
    block->dfo_number = DFO_last ? DFO_last->dfo_number + 1 : 0;
    block->dfo_prev = DFO_last;
    block->dfo_next = nullptr;
    (DFO_last ? DFO_last->dfo_next : DFO_first) = block;
    DFO_last = block;
  }
}

// The numbers of the headers of the loops around the block, the outermost first, then its own. Ordered by these keys,
// a loop stands in the place of its header; a forward edge still goes forward and a back edge back, and a block
// still comes after the blocks that dominate it.
NestKey nest_key(const BBLOCK* block) {
  NestKey key{block->dfo_number};
  for (const QLOOP* loop = block->qloop; loop; loop = loop->parent) key.push_back(loop->header->dfo_number);
  std::reverse(key.begin(), key.end());
  return key;
}

}  // namespace

void VEC_Number_Blocks() {
  std::vector<BBLOCK*> before;
  if (phase_info_valid(INFO_DFO_Compute))
    for (BBLOCK* block : dfo_bblocks()) before.push_back(block);

  for (BBLOCK* block : BBLOCK_table) block->dfo_number = unvisited;
  std::vector<BBLOCK*> order;
  for (BBLOCK* entry : entry_bblocks) walk_from(entry, order);
  std::reverse(order.begin(), order.end());
  link_in_order(order);
  // Kept, the dominators and the loop nest would keep the old order's numbers and its list of loops, so what the
  // vectoriser did would depend on whether they happened to be valid when it started. Those built on the same order
  // are what building them again would give: the tree of the walk, which may differ, decides nothing where every
  // block that the walk reaches has a predecessor that it reached before.
  if (order != before) invalidate_order_infos();
}

void VEC_Keep_Loops_Together() {
  std::vector<std::pair<NestKey, BBLOCK*>> keyed;
  keyed.reserve(BBLOCK_Count());
  for (BBLOCK* block : dfo_bblocks()) keyed.emplace_back(nest_key(block), block);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<BBLOCK*> order;
  order.reserve(keyed.size());
  for (const auto& [key, block] : keyed) order.push_back(block);
  link_in_order(order);
}

bool VEC_Blocks_Stand_Together(const QLOOP* loop) {
  const BBLOCK* block = loop->header;
  for (int remaining = BITSET_Count(loop->bblocks); remaining > 1; --remaining, block = block->dfo_next)
    if (!block || !loop->contains(block)) return false;
  if (!block || !BBLOCK_Set_Contains(loop->back_edges, block)) return false;
  for (const QLOOP* inner : loop->children())
    if (!VEC_Blocks_Stand_Together(inner)) return false;
  return true;
}
