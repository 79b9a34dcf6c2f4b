// Finds a source position for a loop, nearby if it has none of its own.

#include "analysis/loop_nest.h"
#include "codegen/listings/listings.h"
#include "source_info/position.h"

namespace {

bool has_line(const POSITION* position) { return POSITION_Get_Line(position) != 0; }

template <class Blocks>
const POSITION* first_position_in(Blocks blocks) {
  for (const BBLOCK* block : blocks)
    for (const STAT* stat : block->stats())
      if (has_line(stat->oper->position)) return stat->oper->position;
  return nullptr;
}

// Up to two edges away, in one direction.
const POSITION* position_near(const BBLOCK* block, LIST<BBLOCK*> BBLOCK::*edges) {
  if (const POSITION* position = first_position_in(block->*edges)) return position;
  for (const BBLOCK* next : block->*edges)
    if (const POSITION* position = first_position_in(next->*edges)) return position;
  return nullptr;
}

}  // namespace

// Where nothing near has a line, the loop's own begin statement stands for it, with whatever position it has.
const POSITION* QLOOP_Source_Position(const QLOOP* loop) {
  if (!loop) return nullptr;
  const STAT* begin = loop->header ? QLOOP_Begin_Stat(loop) : nullptr;
  const POSITION* own = begin ? begin->oper->position : nullptr;
  if (has_line(own)) return own;
  const POSITION* position = first_position_in(loop->blocks());
  if (!position && loop->pre_header) {
    position = first_position_in(std::initializer_list<BBLOCK*>{loop->pre_header});
    if (!position) position = position_near(loop->pre_header, &BBLOCK::succs);
    if (!position) position = position_near(loop->pre_header, &BBLOCK::preds);
  }
  return position ? position : own;
}

uint32_t POSITION_Line_Or_Zero(const POSITION* position) {
  return POSITION_Is_Known(position) ? POSITION_Get_Line(position) : 0;
}

// A position without a line names no file in a listing either.
const char* POSITION_Listed_File_Name(const POSITION* position) {
  return has_line(position) ? POSITION_File_Base_Name(position) : "";
}
