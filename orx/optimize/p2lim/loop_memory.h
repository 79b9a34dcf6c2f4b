// What the stores and calls of a loop may do to the memory that its loads read.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "il/qloop.h"

struct PACK;
struct VAR;

struct LoopMemory {
  // Of each packet that a load of the loop reads.
  struct LoadedPack {
    bool narrow_store = false;  // a store of the loop writes less than a word of it, or writes it out of line
  };
  std::unordered_map<const PACK*, LoadedPack> loaded;
  std::unordered_set<const VAR*> store_overlap;  // the variables of loaded packets that a store may write
  std::unordered_set<const VAR*> visited;        // the variables of loaded packets whose stores have been looked at

  bool unknown_store = false;  // a store through a pointer
  bool any_store = false;      // a store to a variable that a pointer may lead to
  bool call_seen = false;
  bool side_effect_call = false;  // a call that may write memory
  bool barrier = false;           // inline assembly or a super-volatile access, which no load may cross

  // For the statement-by-statement check of a load that the summary cannot clear.
  std::vector<const OPER*> stores;
  std::vector<const OPER*> calls;
};

LoopMemory LIM_Summarize_Loop_Memory(const QLOOP* loop);

// Whether nothing in the loop can write what the load reads, by the summary alone. Its address must be invariant, and
// derivations must be open.
bool LIM_Load_Is_Invariant(const LoopMemory& memory, const STAT* load);

// The same, asked of each store and call of the loop.
bool LIM_Load_Conflicts_With_None(const LoopMemory& memory, const STAT* load);
