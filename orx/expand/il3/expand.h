// IL-3 is what the code generators take: one machine operation to a statement, every operand a temp or an immediate
// that fits its place, and every integer temp extended to 64 bits as its type says.
#pragma once

#include "rewrite/rewriter.h"

// The bytes of automatic storage when the expansion began, as a signed 64-bit constant: automatic addresses become
// offsets below the frame pointer by it.
inline VALUE* il3_frame_size = nullptr;

// Brings one statement of IL-2 to IL-3. A statement that is IL-3 already stays so.
void IL3_Expand_Stat(STAT* stat);

// What it makes may be written in IL-2, and is brought to IL-3 at once.
struct IL3_Rewriter : Rewriter {
  explicit IL3_Rewriter(STAT* stat) : Rewriter(stat, IL3_Expand_Stat) {}
};

// Gives an empty block that leads to itself the marks of a loop.
void IL3_Mark_Empty_Loop(BBLOCK* block);
