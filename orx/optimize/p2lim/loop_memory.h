// What the stores and calls of a loop may do to the memory that its loads read.
#pragma once

#include <unordered_map>
#include <vector>

#include "il/qloop.h"

struct PACK;

struct LoopMemory {
  std::vector<const OPER*> stores;
  std::vector<const OPER*> calls;
  std::unordered_map<const PACK*, std::vector<const OPER*>> stores_to;  // one for each variable of the packet

  bool barrier = false;        // something that no load may cross
  bool unknown_store = false;  // a store through a pointer
  bool any_store = false;      // a store to a variable that a pointer may lead to
};

LoopMemory LIM_Summarize_Loop_Memory(const QLOOP* loop);

// Whether nothing in the loop can write what the load reads. Its address must be invariant, and derivations must be
// open.
bool LIM_Load_Is_Invariant(const LoopMemory& memory, const OPER* load);
