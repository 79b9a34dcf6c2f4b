// What the peepholes on loops share.
#pragma once

#include "il/qloop.h"
#include "p2peephole/peephole.h"

// Null unless the set has exactly one block.
inline BBLOCK* PEEPHOLE_Only_Block(const bit_set* blocks) {
  return BITSET_Count(blocks) == 1 ? BBLOCK_Set_First(blocks) : nullptr;
}

// One way in, and one back edge.
inline bool PEEPHOLE_Is_Simple(const QLOOP* loop) {
  return PEEPHOLE_Only_Block(loop->entrances) && PEEPHOLE_Only_Block(loop->back_edges);
}
inline bool PEEPHOLE_Is_Simple_Innermost(const QLOOP* loop) { return !loop->first_child && PEEPHOLE_Is_Simple(loop); }

// Whether the operation is a call that may read or write memory: any but that of a mathematical builtin.
bool PEEPHOLE_Call_Is_Barrier(const OPER* op);
