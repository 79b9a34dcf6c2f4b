// Finds the statements that dead-code removal keeps straight from the operands, for a removal that has no records of
// definitions and uses at hand and keeps none: building those would link every use in the routine, where the removal
// asks only which definitions reach the uses that are needed.
#pragma once

#include <cstdint>
#include <vector>

#include "il/flow_graph.h"
#include "tdu/block_order.h"
#include "util/grouped_lists.h"

class NeededStats {
 public:
  // Takes in the routine as it stands, in `order`. Marking then follows its paths even after edits that take paths
  // or statements away, as records built now would; an edit must add no statement.
  explicit NeededStats(const BlockOrder& order);

  // By temp number, how many operands of the routine's statements name the temp, as far as forget() keeps up.
  const std::vector<int>& temp_references() const { return temp_references_; }
  // Takes a statement's operands off the references, before it goes.
  void forget(const STAT* stat);

  // Adds to `needed` the essential statements among those now in the routine, and all that they need. Returns the
  // number of statements in the routine.
  int mark_from_essentials(bit_set* needed);

 private:
  // Whether the marking has followed a temp back from a block's start. Only pairs that a marking meets have one, so
  // they are kept in a table with open addressing and linear probing.
  struct Pair {
    uint64_t key = 0;  // 0 while the entry is free
    int entered = 0;   // the number of the marking that did
  };
  class PairTable {
   public:
    void reserve(size_t pairs);
    // The pair's entry, made if there was none. It holds until the next call.
    Pair& at(int temp, int block);

   private:
    static uint64_t key_of(int temp, int block) { return (uint64_t(temp) + 1) << 32 | uint32_t(block); }
    size_t place_of(uint64_t key) const;

    std::vector<Pair> entries_;
    int place_bits_ = 0;
    size_t count_ = 0;
  };

  // The last definition of a temp in a block: the one that reaches past it.
  struct Writer {
    int temp;
    int stat;
  };

  // A use of a temp: either a definition before it in its block reaches it, or it reads what arrives at the start of
  // its block.
  struct Use {
    int local_writer;  // a statement number, or -1
    int temp;
    int block;
  };
  struct Range {
    int first = 0;
    int end = 0;
  };

  void mark(int stat);
  void enter(int temp, int block);
  // The statement number, or -1 when the block does not define the temp.
  int last_writer(int temp, int block) const;

  // The marking goes by statement number alone: in a long routine the records of the statements are far from the
  // caches by the time it runs, and it needs nothing from them that the walk in the constructor did not take in.
  int routine_stats_ = 0;
  int stats_in_table_ = STAT_Table_Live_Count();  // with any that no block holds
  std::vector<int> essentials_;                   // in the routine's order
  std::vector<Use> uses_;
  std::vector<Range> uses_of_stat_;  // by statement number
  // The last writers of each block, sorted by temp, block after block: the marking asks for them block by block, and
  // finds them in little room, where a table over all pairs of temp and block would spread them beyond the caches.
  std::vector<Writer> writers_;
  std::vector<Range> writers_of_block_;  // by block number
  PairTable pairs_;
  GroupedLists<int> preds_;
  // Once all the last writers of a temp are needed, following it further back can find nothing new.
  GroupedLists<int> temps_written_last_;  // by statement number
  std::vector<int> temp_references_;
  std::vector<int> writer_blocks_;     // by temp number
  std::vector<int> unneeded_writers_;  // by temp number, while marking
  bit_set* needed_ = nullptr;
  int marking_ = 0;
  std::vector<int> stat_work_;
  std::vector<std::pair<int, int>> entry_work_;  // block starts from which the marking follows a temp back
};
