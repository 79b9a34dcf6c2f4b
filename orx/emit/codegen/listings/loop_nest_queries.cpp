/*
 * Answers questions about loops, blocks and emitted operations by walking the links of the graph
 * and copying what it finds into new vectors. The answers build on each other: a loop's depth is
 * the number of its ancestors, the deepest loop is picked by depth, and an operation's loop is the
 * deepest one around its block. Nothing is remembered between calls, so each call sees the graph
 * as it is then and pays for the walk again.
 */
#include "codegen/listings/loop_nest_queries.h"

#include "codegen/machine/mop.h"
#include "source_info/position.h"

namespace {

template <class Range>
std::vector<BBLOCK*> listed(const Range& range) {
  std::vector<BBLOCK*> blocks;
  for (BBLOCK* block : range) blocks.push_back(block);
  return blocks;
}

bool has_line(const POSITION* position) {
  return POSITION_Is_Known(position) && POSITION_Get_Location(position).line != 0;
}

}  // namespace

std::vector<QLOOP*> QLOOP_Ancestors(const QLOOP* loop) {
  std::vector<QLOOP*> ancestors;
  // QLOOP_Parent accepts null, so no loop gives an empty list.
  for (QLOOP* outer = QLOOP_Parent(loop); outer; outer = outer->parent) ancestors.push_back(outer);
  return ancestors;
}

std::vector<QLOOP*> QLOOP_Children(const QLOOP* loop) {
  std::vector<QLOOP*> children;
  for (QLOOP* child = QLOOP_First_Child(loop); child; child = child->next_sibling) children.push_back(child);
  return children;
}

int QLOOP_Depth(const QLOOP* loop) { return loop ? int(QLOOP_Ancestors(loop).size()) : -1; }

std::vector<BBLOCK*> QLOOP_Blocks_Of_Set(const QLOOP* loop, QLOOP_BLOCK_SET which) {
  // The order must match QLOOP_BLOCK_SET, whose values index this array. The loop itself must not
  // be null, but a null set gives an empty list.
  const bit_set* const sets[] = {loop->entrances, loop->back_edges, loop->exits, loop->bblocks};
  return sets[which] ? listed(BBLOCK_table.members(sets[which])) : std::vector<BBLOCK*>{};
}

std::vector<QLOOP*> QLOOP_Loops_Containing(const BBLOCK* block) {
  std::vector<QLOOP*> loops;
  for (QLOOP* loop : routine_qloops())
    if (loop->contains(block)) loops.push_back(loop);
  return loops;
}

QLOOP* QLOOP_Deepest(const std::vector<QLOOP*>& loops) {
  QLOOP* deepest = nullptr;
  // No loop counts as depth -1, so an outermost loop at 0 already replaces it. The strict
  // comparison keeps the first of equals: depths 0, 2, 2 give the second loop.
  for (QLOOP* loop : loops)
    if (QLOOP_Depth(loop) > QLOOP_Depth(deepest)) deepest = loop;
  return deepest;
}

std::vector<BBLOCK*> BBLOCK_All_In_Table() { return listed(BBLOCK_table); }
std::vector<BBLOCK*> BBLOCK_Succ_List(const BBLOCK* block) { return listed(block->succs); }
std::vector<BBLOCK*> BBLOCK_Pred_List(const BBLOCK* block) { return listed(block->preds); }

std::vector<STAT*> BBLOCK_Stats(const BBLOCK* block) {
  std::vector<STAT*> stats;
  for (STAT* stat : block->stats()) stats.push_back(stat);
  return stats;
}

const BBLOCK* MOP_Listing_Block(const MOP* mop) { return mop->emit_stat ? mop->emit_stat->bblock : nullptr; }

const QLOOP* MOP_Listing_Loop(const MOP* mop) {
  const BBLOCK* block = MOP_Listing_Block(mop);
  // An operation without a statement has no block, and the search is skipped for it.
  return block ? QLOOP_Deepest(QLOOP_Loops_Containing(block)) : nullptr;
}

int POSITION_File_Id_Or_Minus_One(const POSITION* position) {
  // A known position whose line is 0 gives -1 too, even if it names a file.
  return has_line(position) ? int(POSITION_Get_Location(position).file_id) : -1;
}
