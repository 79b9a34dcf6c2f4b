// What the loop phases share beyond the nest itself, which is in il/qloop.h and comes from INFO_QLOOP_Compute.
#pragma once

#include <vector>

#include "il/qloop.h"
#include "il/stat_walk.h"
#include "tdu/block_order.h"
#include "tdu/tdu.h"
#include "util/prefetch.h"

// The LOOP_BEGIN in the loop's header, or null.
STAT* QLOOP_Begin_Stat(const QLOOP* loop);

// An unlinked LOOP_BEGIN with the default directives, at the source position that best stands for the loop.
STAT* QLOOP_New_Loop_Begin(const QLOOP* loop);

// Gives every loop that has none a LOOP_BEGIN, without which the loop phases leave it alone.
void QLOOP_Supply_Loop_Begins();
// Unlinks the header's LOOP_BEGIN; null if there is none.
STAT* QLOOP_Take_Loop_Begin(const QLOOP* loop);

// Whether the loop is entered only at its header, from a pre-header.
inline bool QLOOP_Has_Single_Entry(const QLOOP* loop) { return loop->pre_header && BITSET_Count(loop->entrances) == 1; }

// These two need DOM_Compute.
bool QLOOP_Dominates_Back_Edges(const QLOOP* loop, const BBLOCK* block);
bool QLOOP_Dominates_Exits(const QLOOP* loop, const BBLOCK* block);

// The statements that the loop has now, block by block.
std::vector<STAT*> QLOOP_Stats(const QLOOP* loop);
// Only those of the blocks whose innermost loop it is.
std::vector<STAT*> QLOOP_Own_Stats(const QLOOP* loop);

// The statements of the loops, for a phase that reads the loops one after the other and edits none of them. A loop has
// few blocks, so following its links alone waits for one miss after another; they come from the routine's gathering,
// which follows the links of many blocks side by side, and is often kept from the phase before.
class LoopStatements {
 public:
  LoopStatements();

  // What QLOOP_Stats gives now.
  std::vector<STAT*> of(const QLOOP* loop) const;
  // Only those of the blocks whose innermost loop it is, in the same order.
  std::vector<STAT*> own(const QLOOP* loop) const;
  // Those of every block in a loop, by block number.
  std::vector<STAT*> in_loops() const;

 private:
  std::vector<STAT*> gathered(const QLOOP* loop, bool own_only) const;

  BlockOrder order_;
  std::vector<int> index_;  // by block number, the block's index in the order
};

// Calls visit(stat) for each statement in turn, with its operation and operands asked for a few statements ahead.
template <class Visit>
void QLOOP_Walk_Ahead(const std::vector<STAT*>& stats, const Visit& visit) {
  walk_ahead(
      TDU_Walks_Outgrow_Caches(), int(stats.size()), [&](int at) { visit(stats[at]); },
      [&](int ahead) { prefetch(stats[ahead]); }, [&](int ahead) { prefetch(stats[ahead]->oper); },
      [&](int ahead) { OPER_Prefetch_Operands(stats[ahead]->oper); });
}
