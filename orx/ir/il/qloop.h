// The natural loops of the routine. QLOOP_Compute finds them; they are declared here because blocks point to them and
// the dumps print them.
#pragma once

#include "il/flow_graph.h"

struct QLOOP_INFO;

struct QLOOP {
  BBLOCK* header = nullptr;
  BBLOCK* pre_header = nullptr;  // the only block that enters the header from outside, if it falls through

  // Sets of the loop's own blocks.
  bit_set* entrances = nullptr;   // with a predecessor outside
  bit_set* back_edges = nullptr;  // with an edge to the header
  bit_set* exits = nullptr;       // with a successor outside
  bit_set* bblocks = nullptr;     // all of them

  QLOOP* prev = nullptr;
  QLOOP* next = nullptr;
  QLOOP* parent = nullptr;
  QLOOP* first_child = nullptr;
  QLOOP* next_sibling = nullptr;

  QLOOP_INFO* info = nullptr;  // the vectoriser's

  bool contains(const BBLOCK* block) const { return BBLOCK_Set_Contains(bblocks, block); }
  auto blocks() const { return BBLOCK_table.members(bblocks); }
  auto children() const { return LinkWalk<QLOOP, &QLOOP::next_sibling>(first_child); }
};

// The list is in the depth-first order of the headers, so a loop comes before those in it. The first is also the root
// of the tree, with the other outermost loops as its siblings.
inline QLOOP* QLOOP_first = nullptr;
inline QLOOP* QLOOP_last = nullptr;

inline auto routine_qloops() { return LinkWalk<QLOOP, &QLOOP::next>(QLOOP_first); }
inline auto routine_qloops_reversed() { return LinkWalk<QLOOP, &QLOOP::prev>(QLOOP_last); }
inline auto outermost_qloops() { return LinkWalk<QLOOP, &QLOOP::next_sibling>(QLOOP_first); }
