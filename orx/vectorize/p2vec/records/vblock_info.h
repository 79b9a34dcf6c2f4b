// What the vectoriser keeps on a block: on one of the scalar loop, which stays in place as the description of the
// control flow, or on one that it generates.
#pragma once

#include "il/flow_graph.h"
#include "util/chain.h"

struct TEMP;

// One way into a block of the scalar loop, as generated so far.
struct MASK_EDGE {
  MASK_EDGE* next = nullptr;
  BBLOCK* source = nullptr;        // generated: where the way begins
  BBLOCK* target = nullptr;        // generated: where the block's code begins; the same for all its edges
  BBLOCK* branch_block = nullptr;  // scalar: where the way begins
  BBLOCK* mask_block = nullptr;    // generated: whose mask says which elements come this way; null for all
  bool direct = false;             // it becomes a flow edge
  bool second = false;             // and the second of its source
};

struct VBLOCK_INFO {
  // Of a scalar block.
  Chain<MASK_EDGE> edges;
  bool may_be_skipped = false;  // its code is jumped over when its mask is empty

  // Of both: a generated block with a mask and the one where the code under it ends, each the other's; a scalar
  // block and the generated one that holds its mask.
  BBLOCK* partner = nullptr;

  // Of a generated block.
  TEMP* mask = nullptr;
  TEMP* mask_count = nullptr;  // of the elements of `counted_mask`, in this block
  TEMP* counted_mask = nullptr;
  bool masked = false;
  bool holds_masked_operations = false;  // the code under its mask must not run when the mask is empty
  bool has_empty_test = false;
  bool visited = false;
  bool invariant_condition = false;
};

// The block's record, made on first use.
VBLOCK_INFO& vblock(BBLOCK* block);
