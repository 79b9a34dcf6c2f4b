// Finds the statements that dead-code removal keeps straight from the operands, for a removal that has no records of
// definitions and uses at hand and keeps none: building those would link every use in the routine, where the removal
// asks only which definitions reach the uses that are needed.
#pragma once

#include <cstdint>
#include <vector>

#include "il/flow_graph.h"
#include "util/grouped_lists.h"

class NeededStats {
 public:
  // Takes in the routine as it stands. Marking then follows its paths even after edits that take paths or
  // statements away, as records built now would; an edit must add no statement.
  NeededStats();

  // By temp number, whether a statement named the temp when the routine was taken in.
  const std::vector<char>& named_temps() const { return named_temps_; }

  // Adds to `needed` the essential statements among those now in the routine, and all that they need. Returns the
  // number of statements in the routine.
  int mark_from_essentials(bit_set* needed);

 private:
  // What is known of a temp at a block: the last statement in the block that defines it, and whether the marking
  // has followed the temp back from the block's start. Only pairs that a marking meets have one, so they are kept in
  // a table with open addressing and linear probing.
  struct Pair {
    uint64_t key = 0;      // 0 while the entry is free
    int last_writer = -1;  // in writers_
    int entered = 0;       // the number of the marking that did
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

  // A use of a temp: either a definition before it in its block reaches it, or it reads what arrives at the start of
  // its block.
  struct Use {
    const STAT* local_writer;
    int temp;
    int block;
  };
  struct UseRange {
    int first = 0;
    int end = 0;
  };

  void mark(const STAT* stat);
  void enter(int temp, int block);

  std::vector<Use> uses_;
  std::vector<UseRange> uses_of_stat_;  // by statement number
  std::vector<const STAT*> writers_;
  PairTable pairs_;
  GroupedLists<int> preds_;
  // Once all the last writers of a temp are needed, following it further back can find nothing new.
  GroupedLists<int> temps_written_last_;  // by statement number
  std::vector<char> named_temps_;
  std::vector<int> writer_blocks_;        // by temp number
  std::vector<int> unneeded_writers_;     // by temp number, while marking
  bit_set* needed_ = nullptr;
  int marking_ = 0;
  std::vector<const STAT*> stat_work_;
  std::vector<std::pair<int, int>> entry_work_;  // block starts from which the marking follows a temp back
};
