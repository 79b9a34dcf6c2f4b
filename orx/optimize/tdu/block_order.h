// The statements of the routine block by block, gathered for a walk that asks for memory a few statements ahead: the
// link from one statement to the next names it only when the walk is already there.
#pragma once

#include <memory>
#include <vector>

#include "il/flow_graph.h"
#include "il/stat_walk.h"
#include "tdu/tdu.h"
#include "util/prefetch.h"
#include "util/span.h"

struct BlockGathering;

class BlockOrder {
 public:
  // The blocks of BBLOCK_table, in its order, empty ones too. Gathering them chases every link of a long routine, so
  // the gathering is kept and handed out again until a statement is linked or unlinked or a block added, removed or
  // renumbered; after that, only the links of the blocks edited are followed again. A walk that edits the routine
  // goes on with the gathering that it started with.
  BlockOrder();
  // The blocks given, in the order given: a walk over a part of the routine gathers only that part.
  explicit BlockOrder(std::vector<BBLOCK*> blocks);

  int blocks() const { return blocks_.size(); }
  BBLOCK* block(int index) const { return blocks_[index]; }
  // The statements of the index-th block are those from its begin up to its end, which is the next block's begin.
  int begin(int index) const { return index ? ends_[index - 1] : 0; }
  int end(int index) const { return ends_[index]; }
  int stats() const { return stats_.size(); }
  Span<STAT* const> all_stats() const { return stats_; }
  STAT* stat(int at) const { return stats_[at]; }

  // For a walk that reads little more of each statement than its operation: that is all it asks for, and it asks
  // further ahead.
  void ask_ahead_for_operation(int at) const {
    if (!ask_) return;
    prefetch_ahead<PREFETCH_SHORT_STEPS>(
        at, stats_.size(), [&](int ahead) { prefetch(stats_[ahead]); },
        [&](int ahead) { prefetch(stats_[ahead]->oper); });
  }

  // `for (STAT* stat : order.walk(reads))` visits the statements in the gathered order, asking for what it reads of
  // each some statements ahead; `walk_block(index, reads)` those of one block. The body may rewrite or remove the
  // statement in hand, and may not touch the records of those ahead.
  class Walk {
   public:
    struct iterator {
      const Walk* walk;
      int at;
      STAT* operator*() const {
        if (walk->reads_ == stat_reads::operands)
          walk->order_->ask_ahead(at, false);
        else
          walk->order_->ask_ahead_for_operation(at);
        return walk->order_->stat(at);
      }
      void operator++() { at++; }
      bool operator!=(const iterator& other) const { return at != other.at; }
    };
    iterator begin() const { return {this, first_}; }
    iterator end() const { return {this, last_}; }

   private:
    friend class BlockOrder;
    Walk(const BlockOrder* order, int first, int last, stat_reads reads)
        : order_(order), first_(first), last_(last), reads_(reads) {}
    const BlockOrder* order_;
    int first_;
    int last_;
    stat_reads reads_;
  };
  Walk walk(stat_reads reads) const { return {this, 0, stats(), reads}; }
  Walk walk_block(int index, stat_reads reads) const { return {this, begin(index), end(index), reads}; }

  // Before the walk reads the at-th statement: its operation and operands, and with `records` its records too.
  void ask_ahead(int at, bool records) const {
    if (!ask_) return;
    const int count = stats_.size();
    prefetch_ahead(
        at, count,
        [&](int ahead) {
          // The arrays of records lie past the first line of the statement's record.
          prefetch(stats_[ahead]);
          if (records) prefetch(&stats_[ahead]->tuses);
        },
        [&](int ahead) {
          const STAT* stat = stats_[ahead];
          prefetch(stat->oper);
          if (!records) return;
          prefetch(stat->tuses.data());
          prefetch(stat->tdefs.data());
        },
        [&](int ahead) {
          const STAT* stat = stats_[ahead];
          OPER_Prefetch_Operands(stat->oper);
          if (!records) return;
          for (const TUSE* use : stat->tuses) prefetch(use);
          for (const TDEF* def : stat->tdefs) prefetch(def);
        });
  }

 private:
  explicit BlockOrder(std::shared_ptr<const BlockGathering> gathered);

  // Shared with the kept gathering: an edit makes that stale, and the next walk gathers anew, but this walk's stays.
  std::shared_ptr<const BlockGathering> gathered_;
  Span<BBLOCK* const> blocks_;
  Span<const int> ends_;
  Span<STAT* const> stats_;
  bool ask_ = TDU_Walks_Outgrow_Caches();
};

// The gathering kept for the next walk is the routine's, and goes with it.
void TDU_Forget_Block_Order();
