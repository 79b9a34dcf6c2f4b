// Finds the loops of the routine from the back edges of the depth-first order, and arranges them as a tree.

#include "analysis/loop_nest.h"

#include <algorithm>

#include "il/directive_text.h"
#include "il/dominators.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "p2mem/levels.h"
#include "p2mem/p2mem.h"
#include "source_info/position.h"
#include "tdu/tdu.h"
#include "util/prefetch.h"
#include "util/small_vector.h"

namespace {

bool is_back_edge(const BBLOCK* from, const BBLOCK* to) {
  return from == to ? !BBLOCK_Is_Empty(to) : from->dfo_number > to->dfo_number;
}

QLOOP* append_loop(BBLOCK* header) {
  QLOOP* loop = pool_new<QLOOP>(level_pools[ROUTINE_LEVEL]);
  loop->header = header;
  // Most loops of a long routine hold a few of its blocks; a set that fills up turns dense on its own.
  for (bit_set** set : {&loop->entrances, &loop->back_edges, &loop->exits, &loop->bblocks})
    *set = BBLOCK_Set_New_Sparse(BBLOCK_qloop_set_pool);
  loop->prev = std::exchange(QLOOP_last, loop);
  (loop->prev ? loop->prev->next : QLOOP_first) = loop;
  return loop;
}

// The body is what reaches a back edge without passing a block that comes before the header.
void collect_body(QLOOP* loop, std::vector<BBLOCK*> work) {
  for (const BBLOCK* latch : work) BBLOCK_Set_Add(loop->back_edges, latch);
  while (!work.empty()) {
    BBLOCK* block = work.back();
    work.pop_back();
    if (loop->contains(block)) continue;
    BBLOCK_Set_Add(loop->bblocks, block);
    block->qloop = loop;
    for (BBLOCK* pred : block->preds)
      if (pred->dfo_number >= loop->header->dfo_number) work.push_back(pred);
  }
}

BBLOCK* find_pre_header(const QLOOP* loop) {
  BBLOCK* entering = nullptr;
  for (BBLOCK* pred : loop->header->preds) {
    if (loop->contains(pred)) continue;
    if (entering || BBLOCK_Is_Closed(pred)) return nullptr;
    entering = pred;
  }
  return entering;
}

void find_border(QLOOP* loop) {
  for (const BBLOCK* block : loop->blocks()) {
    for (const BBLOCK* pred : block->preds)
      if (!loop->contains(pred)) BBLOCK_Set_Add(loop->entrances, block);
    for (const BBLOCK* succ : block->succs)
      if (!loop->contains(succ)) BBLOCK_Set_Add(loop->exits, block);
  }
}

// Each loop descends from the root: into the children of a loop that holds its header, else along the siblings, and
// is stored in the first empty link. It thus becomes the last child of the innermost loop that holds its header, and
// the loops of one level stand in header order.
void link_tree() {
  QLOOP* root = nullptr;
  for (QLOOP* loop : routine_qloops()) {
    QLOOP* parent = nullptr;
    QLOOP** link = &root;
    while (QLOOP* at = *link) {
      if (at->contains(loop->header)) {
        parent = at;
        link = &at->first_child;
      } else {
        link = &at->next_sibling;
      }
    }
    *link = loop;
    loop->parent = parent;
    loop->first_child = loop->next_sibling = nullptr;
  }
}

template <class Stats>
POSITION* first_position(Stats stats) {
  for (const STAT* stat : stats)
    if (POSITION_Is_Known(stat->oper->position)) return stat->oper->position;
  return nullptr;
}

POSITION* position_of(const QLOOP* loop) {
  if (loop->pre_header)
    if (POSITION* position = first_position(loop->pre_header->stats())) return position;
  for (const BBLOCK* latch : BBLOCK_table.members(loop->back_edges))
    if (POSITION* position = first_position(latch->reversed_stats())) return position;
  for (const BBLOCK* block : loop->blocks())
    if (POSITION* position = first_position(block->stats())) return position;
  return UNKNOWN_POSITION;
}

bool dominates_all(const BBLOCK* block, const bit_set* others) {
  for (const BBLOCK* other : BBLOCK_table.members(others))
    if (!DOM_Dominates(block, other)) return false;
  return true;
}

}  // namespace

void QLOOP_Compute() {
  require_phase_info(INFO_DFO_Compute);
  pool_rewind(BBLOCK_qloop_set_pool);
  QLOOP_first = QLOOP_last = nullptr;

  // The headers are found by block number, in the walk that clears the blocks' loops, with each block and the first
  // of its predecessors asked for ahead: along the depth-first links, a long routine's walk would wait for every block
  // and then for its predecessors, one after the other. A block that cannot be reached has no number in that order,
  // and heads no loop.
  std::vector<BBLOCK*> headers;
  walk_ahead(
      TDU_Walks_Outgrow_Caches(), BBLOCK_Count(),
      [&](int number) {
        BBLOCK* block = BBLOCK_table[number];
        if (!block) return;
        block->qloop = nullptr;
        if (block->dfo_number < 0) return;
        auto closes_loop = [&](const BBLOCK* pred) { return is_back_edge(pred, block); };
        if (std::any_of(block->preds.begin(), block->preds.end(), closes_loop)) headers.push_back(block);
      },
      [](int ahead) {
        if (const BBLOCK* block = BBLOCK_table[ahead]) prefetch_for_write(&block->qloop);
        prefetch(BBLOCK_table[ahead]);
      },
      [](int ahead) {
        if (const BBLOCK* block = BBLOCK_table[ahead]; block && !block->preds.empty()) prefetch(block->preds.head);
      },
      [](int ahead) {
        if (const BBLOCK* block = BBLOCK_table[ahead]; block && !block->preds.empty()) prefetch(block->preds.front());
      });
  std::sort(headers.begin(), headers.end(),
            [](const BBLOCK* a, const BBLOCK* b) { return a->dfo_number < b->dfo_number; });

  // An enclosing loop is met first, so each block ends up with the innermost.
  for (BBLOCK* header : headers) {
    std::vector<BBLOCK*> latches;
    for (BBLOCK* pred : header->preds)
      if (is_back_edge(pred, header)) latches.push_back(pred);
    collect_body(append_loop(header), std::move(latches));
  }
  for (QLOOP* loop : routine_qloops()) loop->pre_header = find_pre_header(loop);
  for (QLOOP* loop : routine_qloops()) find_border(loop);
  link_tree();
}

void QLOOP_Destroy() {
  for (QLOOP* loop : routine_qloops()) pool_delete(level_pools[ROUTINE_LEVEL], loop);
  QLOOP_first = QLOOP_last = nullptr;
}

STAT* QLOOP_Begin_Stat(const QLOOP* loop) {
  for (STAT* stat : loop->header->stats())
    if (stat->oper->is(OP_LOOP_BEGIN)) return stat;
  return nullptr;
}

STAT* QLOOP_New_Loop_Begin(const QLOOP* loop) {
  OPER* op = OPER_New_Loop_Begin(get_default_loop_directives());
  op->position = position_of(loop);
  return new_stat(op);
}

// Diagnostics name a loop by this position. The pre-header holds whatever came before the loop, whereas the branch back
// stands on the line of the `for` or `while`.
void QLOOP_Supply_Loop_Begins() {
  require_phase_info(INFO_QLOOP_Compute);
  for (const QLOOP* loop : routine_qloops()) {
    if (QLOOP_Begin_Stat(loop)) continue;
    STAT* begin = BBLOCK_Prepend_Stat(loop->header, QLOOP_New_Loop_Begin(loop));
    if (POSITION* position = first_position(BBLOCK_Set_First(loop->back_edges)->reversed_stats()))
      begin->position = begin->oper->position = position;
  }
  invalidate_data_infos();
}

STAT* QLOOP_Take_Loop_Begin(const QLOOP* loop) {
  STAT* begin = QLOOP_Begin_Stat(loop);
  if (begin) STAT_Unlink(begin);
  return begin;
}

bool QLOOP_Dominates_Back_Edges(const QLOOP* loop, const BBLOCK* block) {
  return dominates_all(block, loop->back_edges);
}
bool QLOOP_Dominates_Exits(const QLOOP* loop, const BBLOCK* block) { return dominates_all(block, loop->exits); }

namespace {

std::vector<STAT*> linked_stats(const QLOOP* loop, bool own_only) {
  // A statement names the next only once it has arrived, and a long routine's statements lie scattered: followed one
  // block after the other, they come one miss after another. So they are counted with every block followed at once,
  // each from both ends, a link of each in turn, and their misses overlap; the second walk finds them in the cache and
  // asks for their operations, which the caller reads next. A routine that the caches hold is counted block by block.
  struct Ends {
    const STAT* front;
    const STAT* back;
  };
  const bool side_by_side = TDU_Walks_Outgrow_Caches();
  SmallVector<Ends, 8> open;
  size_t count = 0;
  for (const BBLOCK* block : loop->blocks()) {
    if (!block->first_stat || (own_only && block->qloop != loop)) continue;
    if (side_by_side)
      open.push_back({block->first_stat, block->last_stat});
    else
      for ([[maybe_unused]] const STAT* stat : block->stats()) ++count;
  }
  while (!open.empty()) {
    for (size_t at = 0; at < open.size();) {
      Ends& ends = open[at];
      const bool met = ends.front == ends.back || ends.front->next == ends.back;
      count += ends.front == ends.back ? 1 : 2;
      if (met) {
        ends = open.back();
        open.pop_back();
        continue;
      }
      ends = {ends.front->next, ends.back->prev};
      at++;
    }
  }
  std::vector<STAT*> stats;
  stats.reserve(count);
  for (const BBLOCK* block : loop->blocks()) {
    if (own_only && block->qloop != loop) continue;
    for (STAT* stat : block->stats()) {
      if (side_by_side) prefetch(stat->oper);
      stats.push_back(stat);
    }
  }
  return stats;
}

}  // namespace

std::vector<STAT*> QLOOP_Stats(const QLOOP* loop) { return linked_stats(loop, false); }

std::vector<STAT*> QLOOP_Own_Stats(const QLOOP* loop) { return linked_stats(loop, true); }

// A routine without loops is not gathered.
LoopStatements::LoopStatements()
    : order_(QLOOP_first ? BlockOrder() : BlockOrder(std::vector<BBLOCK*>())), index_(BBLOCK_Count(), -1) {
  for (int index = 0; index < order_.blocks(); index++) index_[order_.block(index)->number] = index;
}

std::vector<STAT*> LoopStatements::gathered(const QLOOP* loop, bool own_only) const {
  size_t count = 0;
  for (const BBLOCK* block : loop->blocks())
    if (!own_only || block->qloop == loop)
      count += order_.end(index_[block->number]) - order_.begin(index_[block->number]);
  std::vector<STAT*> stats;
  stats.reserve(count);
  for (const BBLOCK* block : loop->blocks()) {
    if (own_only && block->qloop != loop) continue;
    const int index = index_[block->number];
    for (int at = order_.begin(index); at < order_.end(index); at++) stats.push_back(order_.stat(at));
  }
  // In a long routine, the gathering of many loops has left the caches by the time that the loop's turn comes. Its
  // statements are asked for at once, and then the operations that the caller reads first.
  if (!TDU_Walks_Outgrow_Caches()) return stats;
  for (const STAT* stat : stats) prefetch(stat);
  for (const STAT* stat : stats) prefetch(stat->oper);
  return stats;
}

std::vector<STAT*> LoopStatements::in_loops() const {
  std::vector<STAT*> stats;
  for (int index = 0; index < order_.blocks(); index++)
    if (order_.block(index)->qloop)
      for (int at = order_.begin(index); at < order_.end(index); at++) stats.push_back(order_.stat(at));
  return stats;
}

std::vector<STAT*> LoopStatements::of(const QLOOP* loop) const {
  std::vector<STAT*> stats = gathered(loop, false);
  if (P2OPT_verify_kept_analyses && stats != QLOOP_Stats(loop))
    internal_error("The statements gathered for the loops differ from the loop's own.");
  return stats;
}

std::vector<STAT*> LoopStatements::own(const QLOOP* loop) const {
  std::vector<STAT*> stats = gathered(loop, true);
  if (P2OPT_verify_kept_analyses && stats != QLOOP_Own_Stats(loop))
    internal_error("The statements gathered for the loops differ from the loop's own.");
  return stats;
}
