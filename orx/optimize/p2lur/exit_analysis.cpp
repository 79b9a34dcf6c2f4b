/*
 * Decides whether a loop exit compares a stepped variable with a bound that stays fixed in the
 * loop, and by which relation. LUR_Analyze_Exit fills one LoopExit in stages and returns it as
 * soon as a stage fails, so a caller must look at `test` and `counted` before relying on the later
 * fields. find_update needs `block` and `variable` to be set already.
 */
#include "p2lur/exit_analysis.h"

#include "analysis/loop_nest.h"
#include "const/const.h"
#include "const/ltconst.h"
#include "il/dominators.h"

namespace {

bool is_counting_type(operand_type_code type) { return type != TC_P64 && TC_Is_Word_Integer(type); }

// The temp that `value` is a conversion of, as far as the block of `from` shows.
VALUE* LUR_Find_Definition(STAT* from, VALUE* value) {
  for (const STAT* stat : stats_back_from(from)) {
    const OPER* op = stat->oper;
    if (!op->defs().contains(value)) continue;
    // A conversion that changes the width does not count in step with its source.
    if (!op->is(OP_CONV) || !VALUE_Is_Temp(op->src1()) || DTYPE_Width(op->src1()->dtype) != DTYPE_Width(value->dtype))
      break;
    value = op->src1();
  }
  return value;
}

VALUE* find_initial_value(const QLOOP* loop, const TEMP* variable) {
  for (const BBLOCK* block = loop->pre_header; block; block = BBLOCK_Only_Pred(block)) {
    for (const STAT* stat : block->reversed_stats()) {
      const OPER* op = stat->oper;
      // The walk goes backwards, so the first definition met is the one that reaches the loop. If
      // it is not a known integer, an older one must not be used instead.
      if (op->defs().contains(variable))
        return op->is(OP_ASSIGN) && LUR_Known_Integer(op->src1()) ? op->src1() : nullptr;
    }
  }
  return nullptr;
}

bool find_update(LoopExit& exit, const QLOOP* loop, const LoopDefinitions& definitions) {
  bool only_stepped = true;
  for (STAT* stat : definitions.of(exit.variable)) {
    if (OPER_Is_Pseudo(stat->oper)) continue;
    if (stat->oper->is(OP_ASSIGN)) {
      only_stepped = false;
      continue;
    }
    const std::optional<Increment> increment = OPER_As_Increment(stat->oper);
    if (!increment || !is_counting_type(stat->oper->type()) || !definitions.is_fixed(increment->step)) return false;
    if (constant_step(*increment) == 0) continue;
    // A second nonzero step, or one in an inner loop or on a path that some iterations skip, would
    // leave the change per iteration unknown.
    if (exit.update || stat->bblock->qloop != loop || !QLOOP_Dominates_Back_Edges(loop, stat->bblock)) return false;
    exit.update = stat;
    exit.step = constant_step(*increment);
  }
  if (!only_stepped) exit.step.reset();
  return !exit.update || DOM_Dominates(exit.block, exit.update->bblock);
}

}  // namespace

std::optional<int64_t> LUR_Known_Integer(const VALUE* value) {
  if (CONST_Is_Int(value)) return CONST_Int_Value(value);
  const LTCONST* ltconst = VALUE_As_Ltconst(value);
  if (ltconst && ltconst->value_resolved) return ltconst->value;
  return {};
}

LoopExit LUR_Analyze_Exit(BBLOCK* block, const QLOOP* loop, const LoopDefinitions& definitions) {
  LoopExit exit;
  exit.block = block;
  OPER* branch = block->last_stat ? block->last_stat->oper : nullptr;
  if (!branch || !branch->is(OP_IF_EQT, OP_IF_REL) || !is_counting_type(branch->type())) return exit;
  if (branch->src1() == branch->src2() || !QLOOP_Dominates_Back_Edges(loop, block)) return exit;
  exit.test = block->last_stat;

  // A bound that is converted anew in each iteration still counts as fixed if its source is.
  auto varies = [&](VALUE* value) {
    return !definitions.is_fixed(value) && !definitions.is_fixed(LUR_Find_Definition(exit.test, value));
  };
  VALUE** counter = &branch->src1();
  exit.bound = &branch->src2();
  exit.relation = branch->comparison();
  if (!VALUE_Is_Temp(*counter) || varies(*exit.bound)) {
    if (!VALUE_Is_Temp(*exit.bound) || varies(*counter)) return exit;
    // Only the pointers trade places, not the branch's operands: `10 > i` is read as `i < 10`, and
    // `bound` still points into the branch.
    std::swap(counter, exit.bound);
    exit.relation = OPER_Comp_Swap(exit.relation);
  }
  // If `i >= n` leaves the loop, the relation recorded is `i < n`.
  exit.negated = !loop->contains(BBLOCK_First_Succ(block));
  if (exit.negated) exit.relation = OPER_Comp_Negate_Int(exit.relation);

  exit.variable = VALUE_As_Temp(LUR_Find_Definition(exit.test, *counter));
  exit.counted = find_update(exit, loop, definitions);
  if (exit.counted) exit.initial_value = find_initial_value(loop, exit.variable);
  return exit;
}
