// The statements of the routine block by block, gathered for a walk that asks for memory a few statements ahead: the
// link from one statement to the next names it only when the walk is already there.
#pragma once

#include <vector>

#include "il/flow_graph.h"
#include "tdu/tdu.h"
#include "util/prefetch.h"

class BlockOrder {
 public:
  // The blocks of BBLOCK_table, in its order, empty ones too.
  BlockOrder();
  // The blocks given, in the order given: a walk over a part of the routine gathers only that part.
  explicit BlockOrder(std::vector<BBLOCK*> blocks);

  int blocks() const { return int(blocks_.size()); }
  BBLOCK* block(int index) const { return blocks_[index]; }
  // The statements of the index-th block are those from its begin up to its end, which is the next block's begin.
  int begin(int index) const { return index ? ends_[index - 1] : 0; }
  int end(int index) const { return ends_[index]; }
  int stats() const { return int(stats_.size()); }
  STAT* stat(int at) const { return stats_[at]; }

  // Before the walk reads the at-th statement: its operation and operands, and with `records` its records too.
  void ask_ahead(int at, bool records) const {
    if (!ask_) return;
    const int count = int(stats_.size());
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
  std::vector<BBLOCK*> blocks_;
  std::vector<STAT*> stats_;
  std::vector<int> ends_;
  bool ask_ = TDU_Walks_Outgrow_Caches();
};
