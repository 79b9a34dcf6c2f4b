// Makes the loops visible to the code generator, by a marker on every edge that enters, leaves or closes one.

#include "analysis/loop_nest.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "source_info/position.h"

namespace {

STAT* new_marker(operation_group group, int loop_number) {
  OPER* op = OPER_New_Loop_Marker(group, loop_number);
  op->position = UNKNOWN_POSITION;
  return new_stat(op);
}

void mark_at_source(BBLOCK* from, BBLOCK* to, STAT* marker) {
  const bool falls_into = !BBLOCK_Is_Closed(from) && BBLOCK_Only_Succ(from);
  BBLOCK_Append_Stat(falls_into ? from : BBLOCK_Split_Edge(from, to), marker);
}

void mark_at_target(BBLOCK* from, BBLOCK* to, STAT* marker) {
  BBLOCK_Prepend_Stat(BBLOCK_Only_Pred(to) ? to : BBLOCK_Split_Edge(from, to), marker);
}

// Splitting an edge changes the cell in hand and adds none, so the edge lists can be walked meanwhile. A block made
// for an earlier loop is in no set, and rightly counts as outside the later ones.
void mark_loop(const QLOOP* loop, int number) {
  if (!QLOOP_Begin_Stat(loop)) BBLOCK_Prepend_Stat(loop->header, QLOOP_New_Loop_Begin(loop));

  for (BBLOCK* entrance : BBLOCK_table.members(loop->entrances))
    for (BBLOCK* pred : entrance->preds)
      if (!loop->contains(pred)) mark_at_source(pred, entrance, new_marker(OP_QLOOP_ENTRANCE, number));

  for (BBLOCK* exit : BBLOCK_table.members(loop->exits))
    for (BBLOCK* succ : exit->succs)
      if (!loop->contains(succ)) mark_at_target(exit, succ, new_marker(OP_QLOOP_EXIT, number));

  for (BBLOCK* pred : loop->header->preds)
    if (loop->contains(pred)) mark_at_source(pred, loop->header, new_marker(OP_QLOOP_BACK_EDGE, number));
}

}  // namespace

void QLOOPOP_Insert() {
  require_phase_info(INFO_QLOOP_Compute);
  int number = 0;
  for (const QLOOP* loop : routine_qloops()) mark_loop(loop, number++);
  invalidate_all_infos();
}
