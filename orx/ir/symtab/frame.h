// Which packets are used, and where the routine's own lie in its frame.
#pragma once

#include <cstdint>

#include "symtab/pack.h"

constexpr int64_t STACK_BASE_UNKNOWN = -1;

// Where a routine saves these, counted from the frame pointer before any realignment: the stack pointer at its entry.
enum linkage_word : int { CALLERS_FRAME = 0, RETURN_ADDRESS = 8 };

struct RoutineFrame {
  // The bytes of automatic storage so far: the placed packets, then the spill slots.
  int64_t offset = 0;
  // `offset` plus an estimate of the spill area, once the frame is laid out.
  int64_t stack_base = STACK_BASE_UNKNOWN;
  // The size that the IL-3 expansion subtracted when it turned addresses into offsets from the frame pointer.
  int64_t il3_size = 0;
  const char* auto_size_name = nullptr;  // the label that stands for the frame's size
  PACK* spill_pack = nullptr;
  PACK* argument_area = nullptr;  // outgoing arguments; set by the expansion of calls
  int32_t spill_count = 0;
};

// Reset when a routine level begins.
extern RoutineFrame routine_frame;

// Marks a packet, and all that its initial data refers to, as used, and queues it for layout or output.
void PACK_Mark_Seen(PACK* pack, bool raddr);
// Holds a module-level packet back from the queues until the next SYMTAB_Resolve_Delayed_Packs.
void PACK_Delay(PACK* pack);
// Marks what the current level uses or exports.
void SYMTAB_Resolve_Delayed_Packs();

// Allocates the used packets of the current level. With `fix_frame` the size of the automatic area is final.
void PACK_Layout_Level(bool fix_frame);

// A new slot of `count` elements below the automatic area. Its `offset` is counted from the frame pointer.
VAR* VAR_Spill_Slot(DTYPE dtype, int64_t count);
