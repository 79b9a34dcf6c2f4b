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

const POSITION* QLOOP_Source_Position(const QLOOP* loop) {
  const STAT* begin = QLOOP_Begin_Stat(loop);
  if (begin && has_line(begin->oper->position)) return begin->oper->position;
  const POSITION* position = first_position_in(loop->blocks());
  if (position || !loop->pre_header) return position;
  position = first_position_in(std::initializer_list<BBLOCK*>{loop->pre_header});
  if (!position) position = position_near(loop->pre_header, &BBLOCK::succs);
  return position ? position : position_near(loop->pre_header, &BBLOCK::preds);
}

uint32_t POSITION_Line_Or_Zero(const POSITION* position) {
  return POSITION_Is_Known(position) ? POSITION_Get_Line(position) : 0;
}
