// Gives loops back the form that they have in source code.
//
//   c = x > m ? 1 : 0                                          if (x > m) { m = x; k = (int)i }
//   if (c == 1) m1 = x  else m1 = m                            i = i + 1
//   j = (int)i; if (c == 1) k1 = j  else k1 = k       =>       if (i != n) repeat
//   i1 = i + 1; m = m1; k = k1; result = k1; i = i1            result = k
//   if (i1 != n) repeat
#include "p2vec/normalize.h"

#include <algorithm>
#include <optional>

#include "analysis/live_temps.h"
#include "analysis/loop_nest.h"
#include "const/const.h"
#include "il/dominators.h"
#include "il/qloop.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "symtab/routine_state.h"
#include "tdu/tdu.h"
#include "util/grouped_lists.h"

namespace {

// How far a statement is moved, or a definition looked for, within a block.
constexpr int REACH = 200;

std::vector<BBLOCK*> loop_blocks() {
  require_phase_info(INFO_QLOOP_Compute);
  std::vector<BBLOCK*> blocks;
  for (BBLOCK* block : dfo_bblocks())
    if (block->qloop) blocks.push_back(block);
  return blocks;
}

// It computes a plain temp from its operands alone.
bool is_pure(const OPER* op) {
  return op->has(OPER_PROP_WRITES_DEST) && !OPER_Is_Memref(op) && !OPER_Is_Call(op) && !OPER_Is_Pseudo(op) &&
         !OPER_Is_Vector(op) && !OPER_Is_Volatile(op) && !TEMP_Has_Flags(VALUE_As_Temp(op->dest()));
}

bool writes_operand_of(const OPER* writer, const OPER* op) {
  for (VALUE* defined : writer->defs())
    if (op->values().contains(defined)) return true;
  return false;
}

// As far as temps go.
bool commute(const OPER* a, const OPER* b) { return !writes_operand_of(a, b) && !writes_operand_of(b, a); }

// The last statement before `reader` in its block that defines the value, if what it read is still the same.
STAT* fresh_definition(const STAT* reader, const VALUE* value) {
  int distance = 0;
  for (STAT* stat : stats_back_from(reader->prev)) {
    if (++distance > REACH) break;
    if (!stat->oper->defs().contains(value)) continue;
    for (const STAT* later = stat; later != reader; later = later->next)
      for (VALUE* defined : later->oper->defs())
        if (stat->oper->uses().contains(defined)) return nullptr;
    return stat;
  }
  return nullptr;
}

void move_before(STAT* stat, STAT* place) {
  STAT_Unlink(stat);
  STAT_Insert_Before(place, stat);
}

void move_to_start(STAT* stat, BBLOCK* block) {
  STAT_Unlink(stat);
  BBLOCK_Prepend_Stat(block, stat);
}

// ---- Selects

// A branch whose two arms are single blocks that meet again at once.
struct Diamond {
  STAT* branch;
  BBLOCK* arms[2];
  BBLOCK* join;
};

std::optional<Diamond> diamond_at(BBLOCK* block) {
  if (!block->last_stat || !block->last_stat->oper->is(OP_IF_EQT, OP_IF_REL) || !BBLOCK_Second_Succ(block))
    return std::nullopt;
  const Diamond diamond{block->last_stat,
                        {BBLOCK_First_Succ(block), BBLOCK_Second_Succ(block)},
                        BBLOCK_Only_Succ(BBLOCK_First_Succ(block))};
  for (BBLOCK* arm : diamond.arms)
    if (!BBLOCK_Only_Pred(arm) || BBLOCK_Only_Succ(arm) != diamond.join || BBLOCK_Is_Closed(arm)) return std::nullopt;
  if (!diamond.join || diamond.join == block || LIST_Length(diamond.join->preds) != 2) return std::nullopt;
  return diamond;
}

bool can_pass(const OPER* op, const Diamond& diamond) {
  for (BBLOCK* arm : diamond.arms)
    for (STAT* stat : arm->stats())
      if (!is_pure(stat->oper) || !commute(op, stat->oper)) return false;
  return commute(op, diamond.branch->oper);
}

// Selects on one condition become one conditional. What stands between them goes in front of the first.
bool absorb_next_diamond(BBLOCK* block) {
  const std::optional<Diamond> first = diamond_at(block), second = first ? diamond_at(first->join) : std::nullopt;
  if (!second || second->join == block) return false;
  const OPER *a = first->branch->oper, *b = second->branch->oper;
  if (a->word() != b->word() || !VALUE_Identical(a->src1(), b->src1()) || !VALUE_Identical(a->src2(), b->src2()))
    return false;
  for (STAT* stat : first->join->stats())
    if (!(stat == second->branch || is_pure(stat->oper)) || !can_pass(stat->oper, *first)) return false;

  for (STAT* stat : first->join->stats())
    if (stat != second->branch) move_before(stat, first->branch);
  for (int side : {0, 1}) {
    for (STAT* stat : second->arms[side]->stats()) {
      STAT_Unlink(stat);
      BBLOCK_Append_Stat(first->arms[side], stat);
    }
    redirect_flow_edge(first->arms[side], first->join, second->join);
    BBLOCK_Remove_Succs(second->arms[side]);
  }
  return true;
}

// A test of a comparison's truth value becomes the comparison. Tells whether it was one; `edited` also learns of a
// constant that has only been moved to the second place.
bool fuse_comparison(STAT* branch, bool& edited) {
  OPER* test = branch->oper;
  if (!test->is(OP_IF_EQT)) return false;
  if (VALUE_Is_Const(test->src1())) {
    std::swap(test->src1(), test->src2());
    edited = true;
  }
  if (!CONST_Is_Int(test->src2(), 0) && !CONST_Is_Int(test->src2(), 1)) return false;
  const STAT* definition = fresh_definition(branch, test->src1());
  if (!definition || !definition->oper->is(OP_SLCT_EQT, OP_SLCT_REL)) return false;
  const OPER* select = definition->oper;
  if (!CONST_Is_Int(select->if_true(), 1) || !CONST_Is_Int(select->if_false(), 0) || select->type() > TC_F64)
    return false;

  const bool same_sense = (test->comparison() == CMP_EQ) == CONST_Is_Int(test->src2(), 1);
  const operation_word word(select->is(OP_SLCT_EQT) ? OP_IF_EQT : OP_IF_REL, select->type(), select->comparison());
  const float probability = same_sense ? test->probability() : 1 - test->probability();
  STAT_Replace_Oper(branch, OPER_Inherit(OPER_New_Branch(word, select->src1(), select->src2(), probability), test));
  if (!same_sense) BBLOCK_Swap_Succs(branch->bblock);
  edited = true;
  return true;
}

size_t blocks_and_edges() {
  size_t count = 0;
  for (const BBLOCK* block : BBLOCK_table) count += 1 + LIST_Length(block->succs);
  return count;
}

// The steps below drop analyses only where they change something, so that a routine whose loops are already in
// shape reaches the vectoriser with what the scalar phases built.
void reshape_selects() {
  bool absorbed = false;
  for (BBLOCK* block : loop_blocks())
    while (!block->preds.empty() && absorb_next_diamond(block)) absorbed = true;
  if (absorbed) invalidate_all_infos();
  // It only takes blocks and edges away, so an unchanged count means an unchanged graph.
  const size_t before = blocks_and_edges();
  BBLOCK_Remove_Unreachable();
  if (blocks_and_edges() != before) invalidate_all_infos();
  bool fused = false;
  for (BBLOCK* block : loop_blocks())
    while (block->last_stat && fuse_comparison(block->last_stat, fused)) continue;
  if (fused) invalidate_all_infos();
  run_phase(PHASE_DCR_Remove_Dead_Code);
}

// ---- Statements that only one way on needs

// Whether a pure statement may go to the very end of its block.
bool reaches_block_end(const STAT* stat) {
  int distance = 0;
  for (const STAT* later : stats_from(stat->next))
    if (++distance > REACH || !commute(stat->oper, later->oper)) return false;
  return true;
}

bool is_live_into(const BBLOCK* block, const VALUE* value) {
  return TEMP_Set_Member(block->live_temps_in, VALUE_As_Temp(value));
}

bool is_copied_in(const BBLOCK* block, const VALUE* value) {
  for (const STAT* stat : block->stats())
    if (stat->oper->is(OP_ASSIGN) && stat->oper->src1() == value) return true;
  return false;
}

// What an arm only copies is computed in that arm, so that `t = s + x; if (c) s = t` becomes `if (c) s = s + x`. And a
// copy for a join, or for the code behind the loop, is made on the edge that leads there. Tells whether it moved any.
bool sink_towards(BBLOCK* block, BBLOCK* taker, const BBLOCK* other) {
  const bool leaves = !block->qloop->contains(taker);
  if (leaves ? !block->qloop->contains(other) : taker->qloop->header == taker) return false;
  BBLOCK* target = BBLOCK_Only_Pred(taker) ? taker : nullptr;
  auto belongs_there = [&, is_arm = target](const OPER* op) {
    if (leaves) return op->is(OP_ASSIGN, OP_CONV);
    return is_arm ? is_copied_in(taker, op->dest()) : op->is(OP_ASSIGN) && VALUE_Is_Temp(op->src1());
  };
  bool moved = false;
  for (STAT* stat : block->reversed_stats()) {
    const OPER* op = stat->oper;
    if (!is_pure(op) || is_live_into(other, op->dest()) || !is_live_into(taker, op->dest())) continue;
    if (!belongs_there(op) || !reaches_block_end(stat)) continue;
    if (!target) target = BBLOCK_Split_Edge(block, taker);
    move_to_start(stat, target);
    moved = true;
    for (VALUE* used : op->uses())
      if (VALUE_Is_Temp(used)) TEMP_Set_Add(taker->live_temps_in, VALUE_As_Temp(used));
  }
  return moved;
}

// The sum goes behind the last readers of the old value, so that both can have the same name. Tells whether it moved.
bool sink_increment(STAT* stat) {
  const OPER* op = stat->oper;
  if (!op->is(OP_GADD) || !is_pure(op) || !TC_Is_Word_Integer(op->type()) || op->operands().size() != 2) return false;
  const VALUE* counter = op->operands()[VALUE_Is_Temp(op->operands()[0]) ? 0 : 1];
  if (counter == op->dest() || !(VALUE_Is_Const(op->operands()[0]) || VALUE_Is_Const(op->operands()[1]))) return false;
  STAT* last_reader = nullptr;
  int distance = 0;
  for (STAT* later : stats_from(stat->next)) {
    if (++distance > REACH || STAT_Ends_Bblock(later) || !commute(op, later->oper)) break;
    if (later->oper->uses().contains(counter)) last_reader = later;
  }
  if (!last_reader) return false;
  STAT_Unlink(stat);
  STAT_Insert_After(last_reader, stat);
  return true;
}

// The elimination of common subexpressions takes any `s = s + x` for a counter, and keeps it apart from an earlier
// `t = s + x`. Real counters get their own sums back later. Tells whether it was one.
bool share_sum(STAT* stat) {
  const OPER* op = stat->oper;
  if (!op->is(OP_GADD) || !is_pure(op) || op->operands().size() != 2 || !op->uses().contains(op->dest())) return false;
  int distance = 0;
  for (const STAT* earlier : stats_back_from(stat->prev)) {
    const OPER* other = earlier->oper;
    if (++distance > REACH || writes_operand_of(other, op)) return false;
    if (other->word() != op->word() || other->operands().size() != 2 || other->dest()->dtype != op->dest()->dtype)
      continue;
    auto agree = [&](int i, int k) {
      return op->operands()[i] == other->operands()[k] && op->inverted()[i] == other->inverted()[k];
    };
    if (((agree(0, 0) && agree(1, 1)) || (agree(0, 1) && agree(1, 0))) &&
        fresh_definition(stat, other->dest()) == earlier) {
      STAT_Replace_Oper(stat, IL_New_Assign_Like(op->dest(), other->dest(), stat));
      return true;
    }
  }
  return false;
}

void sink_statements() {
  const std::vector<BBLOCK*> blocks = loop_blocks();
  bool shared = false;
  for (BBLOCK* block : blocks)
    for (STAT* stat : block->stats()) shared |= share_sum(stat);
  if (shared) invalidate_data_infos();
  require_phase_info(INFO_LT_Compute);
  bool moved = false;
  for (BBLOCK* block : blocks) {
    BBLOCK *first = BBLOCK_First_Succ(block), *second = BBLOCK_Second_Succ(block);
    if (second && first != second && block->last_stat && OPER_Is_Branch(block->last_stat->oper)) {
      moved |= sink_towards(block, first, second);
      moved |= sink_towards(block, second, first);
    }
    for (STAT* stat : block->reversed_stats()) moved |= sink_increment(stat);
  }
  if (moved) invalidate_all_infos();
}

// ---- What coalescing leaves

// The statements in loops that define each temp, one for each operand that they define it in, as they were before the
// steps below edit any. Only what loops define is asked for, and the records of every definition and use of the
// routine, which would tell the same, cost far more to build.
class LoopDefs {
 public:
  LoopDefs() : defs_(TEMP_Count()) {
    QLOOP_Walk_Ahead(LoopStatements().in_loops(), [&](STAT* stat) {
      for (const VALUE* value : stat->oper->defs())
        if (const TEMP* temp = VALUE_As_Temp(value)) defs_.add(temp->number, stat);
    });
    defs_.group();
  }

  Span<STAT* const> of(const VALUE* value) const { return defs_[VALUE_As_Temp(value)->number]; }

 private:
  GroupedLists<STAT*> defs_;
};

// The only statement of the loop that defines the temp; or null.
STAT* only_definition_in(const QLOOP* loop, const VALUE* value, const LoopDefs& loop_defs) {
  STAT* only = nullptr;
  for (STAT* def : loop_defs.of(value)) {
    if (!loop->contains(def->bblock)) continue;
    if (only) return nullptr;
    only = def;
  }
  return only;
}

// Of two sums of two operands.
bool computes_the_same(const OPER* a, const OPER* b) {
  if (a->word() != b->word() || b->operands().size() != 2) return false;
  auto match = [&](int i, int k) {
    return VALUE_Identical(a->operands()[i], b->operands()[k]) && a->inverted()[i] == b->inverted()[k];
  };
  return (match(0, 0) && match(1, 1)) || (match(0, 1) && match(1, 0));
}

// Where both i and i + 1 are needed, `next = i + 1 ... i = next` becomes `next = i + 1 ... i = i + 1`. Tells whether it
// did.
bool step_in_place(STAT* copy, const LoopDefs& loop_defs) {
  const QLOOP* loop = copy->bblock->qloop;
  if (!copy->oper->is(OP_ASSIGN) || !is_pure(copy->oper) || !VALUE_Is_Temp(copy->oper->src1())) return false;
  VALUE *counter = copy->oper->dest(), *next = copy->oper->src1();
  const STAT* sum = only_definition_in(loop, next, loop_defs);
  if (!sum || counter->dtype != next->dtype || only_definition_in(loop, counter, loop_defs) != copy) return false;
  const OPER* op = sum->oper;
  if (!op->is(OP_GADD) || !TC_Is_Word_Integer(op->type()) || op->operands().size() != 2 ||
      !op->uses().contains(counter))
    return false;
  if (sum->bblock->qloop != loop || !DOM_Stat_Strictly_Dominates(sum, copy)) return false;
  if (const TEMP* step = VALUE_As_Temp(op->operands()[op->operands()[0] == counter]))
    for (const STAT* def : loop_defs.of(step))
      if (loop->contains(def->bblock)) return false;

  STAT_Replace_Oper(copy, OPER_Copy(op));
  copy->oper->dest() = counter;
  for (STAT* later : stats_from(copy->next))
    for (VALUE*& used : later->oper->uses())
      if (used == next) used = counter;
  return true;
}

// A closing test of such a `next` may as well test i, once that has been stepped. Tells whether it did.
bool test_stepped_counter(const QLOOP* loop, const LoopDefs& loop_defs) {
  const STAT* test = BBLOCK_Set_First(loop->back_edges)->last_stat;
  if (!test || !test->oper->is(OP_IF_EQT, OP_IF_REL)) return false;
  bool retested = false;
  for (VALUE*& next : test->oper->uses()) {
    const STAT* sum = VALUE_Is_Temp(next) ? only_definition_in(loop, next, loop_defs) : nullptr;
    if (!sum || !sum->oper->is(OP_GADD) || sum->oper->operands().size() != 2 || sum->bblock->qloop != loop) continue;
    const int step = VALUE_Is_Const(sum->oper->operands()[1]);
    VALUE* counter = sum->oper->operands()[1 - step];
    if (!VALUE_Is_Temp(counter) || !CONST_Is_Int(sum->oper->operands()[step]) || counter->dtype != next->dtype)
      continue;
    const STAT* update = only_definition_in(loop, counter, loop_defs);
    if (update && update->bblock == test->bblock && DOM_Stat_Strictly_Dominates(sum, update) &&
        computes_the_same(sum->oper, update->oper)) {
      next = counter;
      retested = true;
    }
  }
  return retested;
}

bool changes_sign_only(const OPER* op) {
  return op->is(OP_CONV) && DTYPE_Is_Integer(op->dest()->dtype) && DTYPE_Is_Integer(op->src1()->dtype) &&
         DTYPE_Width(op->dest()->dtype) == DTYPE_Width(op->src1()->dtype);
}

STAT* new_conversion(VALUE* dest, VALUE* source, const STAT* model) {
  if (VALUE_Is_Const(source)) return IL_New_Assign_Stat(dest, CONST_Cast(dest->dtype, source), model);
  return new_stat(OPER_Inherit(OPER_New_Conversion(OP_CONV, dest, source), model->oper));
}

// A temp that holds `value` in the type at the start of the block of `reader`, and on to `reader`; or null.
VALUE* converted_before_branch(const STAT* reader, const VALUE* value, DTYPE dtype) {
  const BBLOCK* before = BBLOCK_Only_Pred(reader->bblock);
  if (!before) return nullptr;
  for (const STAT* stat : before->stats()) {
    const OPER* op = stat->oper;
    if (!changes_sign_only(op) || op->src1() != value || op->dest()->dtype != dtype) continue;
    if (fresh_definition(before->last_stat, op->dest()) != stat) continue;
    for (const STAT* earlier : stats_back_from(reader->prev))
      if (writes_operand_of(earlier->oper, op)) return nullptr;
    return op->dest();
  }
  return nullptr;
}

// Integers arrive without a sign and are converted for each comparison. A running extreme, which the loop only assigns
// and compares, takes the type of the comparison instead. Tells whether the temp was one.
bool retype_running_value(const QLOOP* loop, TEMP* temp, DTYPE dtype) {
  std::vector<STAT*> assignments, conversions;
  for (BBLOCK* block : loop->blocks())
    for (STAT* stat : block->stats()) {
      const OPER* op = stat->oper;
      if (!op->values().contains(temp)) continue;
      if (op->is(OP_ASSIGN) && op->src1() != temp && op->src1()->dtype == temp->dtype && !VALUE_Is_Ltconst(op->src1()))
        assignments.push_back(stat);
      else if (changes_sign_only(op) && op->dest()->dtype == dtype)
        conversions.push_back(stat);
      else
        return false;
    }
  if (assignments.empty()) return false;

  TEMP* retyped = TEMP_Create(dtype, temp->name);
  const STAT* model = BBLOCK_Append_Stat(loop->pre_header, new_conversion(retyped, temp, assignments[0]));
  for (STAT* stat : assignments) {
    VALUE* converted = converted_before_branch(stat, stat->oper->src1(), dtype);
    STAT_Insert_Before(stat, converted ? IL_New_Assign_Stat(retyped, converted, stat)
                                       : new_conversion(retyped, stat->oper->src1(), stat));
    STAT_Remove(stat);
  }
  for (STAT* stat : conversions) STAT_Replace_Oper(stat, IL_New_Assign_Like(stat->oper->dest(), retyped, stat));
  for (BBLOCK* exit : BBLOCK_table.members(loop->exits))
    for (BBLOCK* succ : std::vector<BBLOCK*>(exit->succs.begin(), exit->succs.end()))
      if (!loop->contains(succ))
        BBLOCK_Prepend_Stat(BBLOCK_Only_Pred(succ) ? succ : BBLOCK_Split_Edge(exit, succ),
                            new_conversion(temp, retyped, model));
  return true;
}

bool retype_running_values(const QLOOP* loop) {
  if (loop->first_child || !loop->pre_header || BITSET_Count(loop->entrances) != 1) return false;
  std::vector<std::pair<TEMP*, DTYPE>> candidates;
  for (BBLOCK* block : loop->blocks())
    for (STAT* stat : block->stats()) {
      TEMP* temp = changes_sign_only(stat->oper) ? VALUE_As_Temp(stat->oper->src1()) : nullptr;
      if (temp && !TEMP_Has_Flags(temp) && temp->dtype != stat->oper->dest()->dtype && is_live_into(loop->header, temp))
        candidates.emplace_back(temp, stat->oper->dest()->dtype);
    }
  bool changed = false;
  for (auto [temp, dtype] : candidates) changed |= retype_running_value(loop, temp, dtype);
  return changed;
}

void restore_running_values() {
  const std::vector<BBLOCK*> blocks = loop_blocks();
  require_phase_info(INFO_DOM_Compute);
  const LoopDefs loop_defs;
  bool stepped = false;
  for (BBLOCK* block : blocks)
    for (STAT* stat : block->stats()) stepped |= step_in_place(stat, loop_defs);
  for (QLOOP* loop : routine_qloops()) stepped |= test_stepped_counter(loop, loop_defs);
  if (stepped) {
    invalidate_data_infos();
  } else {
    // Even unchanged, the definitions and uses go: the dead-code pass below would take records at hand as a reason to
    // find what reaches what, which costs more than it saves. The live temps stay.
    for (const phase_info* info : {&INFO_RTC_Compute, &INFO_TDU_Collect_Defining_Tdefs, &INFO_TDU_Collect_Using_Tdefs})
      invalidate_phase_info(*info);
    invalidate_tdu_infos();
  }

  require_phase_info(INFO_LT_Compute);
  bool changed = false;
  for (QLOOP* loop : routine_qloops()) changed |= retype_running_values(loop);
  if (!changed) return;
  invalidate_all_infos();
  VEC_Coalesce_Loop_Copies();
}

}  // namespace

void VEC_Normalize_Loops() {
  // An asm statement may need its operands in different temps.
  if (PHASE2_routine_has_asm) return;
  reshape_selects();
  sink_statements();
  VEC_Coalesce_Loop_Copies();
  restore_running_values();
  run_phase(PHASE_DCR_Remove_Dead_Code);
  bool removed = false;
  for (BBLOCK* block : BBLOCK_table) removed |= BBLOCK_Remove_If_Empty(block);
  if (removed) invalidate_all_infos();
}
