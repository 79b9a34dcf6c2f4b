// Small rearrangements around a loop's tests that bring it into the shapes the vectoriser knows.

#include "const/const.h"
#include "const/temp_set.h"
#include "optimize_phases.h"
#include "p2peephole/loops.h"

namespace {

STAT* final_relation(const BBLOCK* block) {
  return block && block->last_stat && block->last_stat->oper->is(OP_IF_REL) ? block->last_stat : nullptr;
}

// t = w + x; w = t
bool is_update_through_copy(const STAT* copy) {
  if (!copy->oper->is(OP_ASSIGN) || !copy->prev) return false;
  const OPER* update = copy->prev->oper;
  const VALUE* variable = copy->oper->dest();
  return update->is(OP_GADD, OP_GIMUL) && update->operands().size() == 2 && TC_Is_Word_Integer(update->type()) &&
         copy->oper->src1() == update->dest() && update->uses().contains(variable) &&
         variable->dtype == update->dest()->dtype;
}

bool reaches(const STAT* definition, const STAT* reader) {
  for (const TDEF* def : definition->tdefs)
    for (const TUSE* use : def->reached_uses)
      if (use->stat == reader) return true;
  return false;
}

// Makes that w = w + x; t = w, and lets the test read w where it read the sum. Besides reading the sum's definition,
// the test must see t and w unchanged since the copy: another definition of t on the way, or a later one of w, would
// make them differ there.
void reverse_update(STAT* copy, STAT* test) {
  STAT* update = copy->prev;
  VALUE *variable = copy->oper->dest(), *result = copy->oper->src1();
  const bool test_reads_sum = reaches(update, test);
  update->oper->dest() = variable;
  std::swap(copy->oper->dest(), copy->oper->src1());

  OPER* branch = test->oper;
  VALUE*& tested = branch->src1() == result ? branch->src1() : branch->src2();
  if (test_reads_sum && tested == result && PEEPHOLE_Value_Holds(copy, test, result) &&
      PEEPHOLE_Value_Holds(copy, test, variable))
    tested = variable;
}

// The statement will also run when the body is skipped, so that path must not need what it overwrites.
bool can_run_early(const OPER* op, const OPER* test, const BBLOCK* skipped_to) {
  if (!op->is(OP_ASSIGN, OP_CONV, OP_FIX, OP_ILFLOAT, OP_NEG, OP_GADD, OP_GIMUL, OP_GFMUL)) return false;
  return !OPER_Is_Volatile(op) && op->dest() != test->src2() && !VALUE_Changes_Unseen(op->dest()) &&
         !TEMP_Set_Member(skipped_to->live_temps_in, VALUE_As_Temp(op->dest()));
}

// The header reads "if (0 <= n) body", and otherwise goes on to the next trip. Tells whether a statement moved.
bool hoist_above_header_test(const QLOOP* loop) {
  STAT* test = final_relation(loop->header);
  if (!test || test->oper->comparison() != CMP_LE) return false;
  if (!VALUE_Is_Const(test->oper->src1()) || CONST_Sign(test->oper->src1()) != 0) return false;
  BBLOCK *body = BBLOCK_First_Succ(loop->header), *latch = BBLOCK_Second_Succ(loop->header);
  if (!BBLOCK_Only_Pred(body) || !BBLOCK_Only_Succ(body) || latch != PEEPHOLE_Only_Block(loop->back_edges))
    return false;

  bool moved = false;
  for (STAT* stat : body->stats()) {
    if (!can_run_early(stat->oper, test->oper, latch)) break;
    STAT_Unlink(stat);
    STAT_Insert_Before(test, stat);
    moved = true;
  }
  return moved;
}

// Whether c = (SI32) d holds at the end of the block, as far as the one path to it shows.
bool agree_at_end(const BBLOCK* block, const VALUE* c, const VALUE* d) {
  const VALUE *c_value = nullptr, *d_value = nullptr;
  for (; block; block = BBLOCK_Only_Pred(block)) {
    for (const STAT* stat : block->reversed_stats()) {
      const OPER* op = stat->oper;
      const bool sets_c = !c_value && op->defs().contains(c), sets_d = !d_value && op->defs().contains(d);
      if (!sets_c && !sets_d) continue;
      if (sets_c && op->is(OP_CONV)) return op->src1() == d && !d_value;
      if (!op->is(OP_ASSIGN) || !CONST_Is_Int(op->src1())) return false;
      (sets_c ? c_value : d_value) = op->src1();
      if (c_value && d_value) return uint32_t(CONST_Int_Value(c_value)) == uint32_t(CONST_Int_Value(d_value));
    }
    if (BBLOCK_Is_Entry(block)) break;
  }
  return false;
}

// The header's first conversion of c, if neither temp is written before it.
STAT* first_conversion_of(const BBLOCK* header, const VALUE* c, const VALUE* d) {
  for (STAT* stat : header->stats()) {
    if (stat->oper->defs().contains(c) || stat->oper->defs().contains(d)) break;
    if (stat->oper->is(OP_CONV) && stat->oper->src1() == c) return stat;
  }
  return nullptr;
}

// The loop computes c = (SI32) d for its exit test, and reads c in the next trip. Computing it again there leaves d as
// the only value that goes round.
// Tells whether it did.
bool supply_definition(const QLOOP* loop) {
  const STAT* test = final_relation(PEEPHOLE_Only_Block(loop->exits));
  if (!test || !test->prev || test->oper->type() != TC_SI32) return false;
  const STAT* conversion = test->prev;
  const OPER* op = conversion->oper;
  const VALUE* c = VALUE_Is_Temp(test->oper->src1()) ? test->oper->src1() : test->oper->src2();
  if (!op->is(OP_CONV) || op->result_type() != TC_SI32 || op->type() != TC_I32 || op->dest() != c) return false;

  const VALUE* d = op->src1();
  const BBLOCK* latch = PEEPHOLE_Only_Block(loop->back_edges);
  STAT* reader = first_conversion_of(loop->header, c, d);
  if (!reader || !agree_at_end(loop->pre_header, c, d) || !PEEPHOLE_Value_Holds_To_End(conversion, latch, c) ||
      !PEEPHOLE_Value_Holds_To_End(conversion, latch, d))
    return false;
  STAT_Insert_Before(reader, STAT_New_Copy(conversion));
  return true;
}

}  // namespace

// In these, what nothing changed stays as it was built.
void PEEPHOLE_Optimization1() {
  require_phase_info(INFO_DOM_Compute);
  require_phase_info(INFO_QLOOP_Compute);
  PEEPHOLE_Require_Data_Flow();
  bool reversed = false;
  for (const QLOOP* loop : routine_qloops()) {
    STAT* test = final_relation(PEEPHOLE_Only_Block(loop->back_edges));
    if (!test || !PEEPHOLE_Is_Simple(loop)) continue;
    for (const BBLOCK* block : loop->blocks())
      for (STAT* stat : block->stats())
        if (is_update_through_copy(stat)) {
          reverse_update(stat, test);
          reversed = true;
        }
  }
  if (reversed) invalidate_data_infos();
}

void PEEPHOLE_Optimization13() {
  require_phase_info(INFO_QLOOP_Compute);
  require_phase_info(INFO_LT_Compute);
  bool moved = false;
  for (const QLOOP* loop : routine_qloops())
    if (loop->first_child && PEEPHOLE_Is_Simple(loop)) moved |= hoist_above_header_test(loop);
  if (moved) invalidate_data_infos();
}

void PEEPHOLE_Optimization20() {
  require_phase_info(INFO_QLOOP_Compute);
  PEEPHOLE_Require_Data_Flow();
  bool supplied = false;
  for (const QLOOP* loop : routine_qloops())
    if (loop->pre_header && PEEPHOLE_Is_Simple(loop)) supplied |= supply_definition(loop);
  if (supplied) invalidate_all_infos();
}
