// Turns a loop that tests at its top into one that tests at its bottom, behind a copy of the test. Whatever is later
// put in the pre-header then runs only if the loop does.
//
//   while (test) body;        becomes        if (test) do body; while (test);

#include "analysis/loop_nest.h"
#include "const/const.h"
#include "il/dominators.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "p2lur/exit_analysis.h"
#include "symtab/names.h"

namespace {

constexpr float even_odds = 0.5f;

int protect_temp_count = 0;

struct Plan {
  const QLOOP* loop;
  LoopExit exit;
  bool runs_once;
  std::vector<BBLOCK*> top;  // from the header to the test; empty if the loop is not to be rotated
};

// The temps that the loop's statements define, each with its definitions there.
LoopDefinitions LUR_Collect_Loop_Temps(const QLOOP* loop) { return LoopDefinitions(loop); }

// A counted exit, if possible one with a known start; else the exit that comes first.
LoopExit choose_exit(const QLOOP* loop) {
  const LoopDefinitions definitions = LUR_Collect_Loop_Temps(loop);
  LoopExit chosen, first;
  for (BBLOCK* block : BBLOCK_table.members(loop->exits)) {
    const LoopExit exit = LUR_Analyze_Exit(block, loop, definitions);
    if (exit.counted && (!chosen.counted || exit.initial_value)) chosen = exit;
    if (!first.block || DOM_Dominates(block, first.block)) first = exit;
  }
  return chosen.counted ? chosen : first;
}

template <class Integer>
bool holds(Integer a, comparison_code relation, Integer b) {
  switch (relation) {
    case CMP_EQ: return a == b;
    case CMP_NE: return a != b;
    case CMP_GT: return a > b;
    case CMP_GE: return a >= b;
    case CMP_LT: return a < b;
    case CMP_LE: return a <= b;
    default: internal_error(nullptr);
  }
}

bool holds_in(operand_type_code type, int64_t a, comparison_code relation, int64_t b) {
  switch (type) {
    case TC_I32: return holds<uint32_t>(a, relation, b);
    case TC_SI32: return holds<int32_t>(a, relation, b);
    case TC_I64: return holds<uint64_t>(a, relation, b);
    default: return holds<int64_t>(a, relation, b);
  }
}

bool first_test_holds(const LoopExit& exit) {
  const std::optional<int64_t> bound = exit.initial_value ? LUR_Known_Integer(*exit.bound) : std::nullopt;
  return bound && holds_in(exit.test->oper->type(), *LUR_Known_Integer(exit.initial_value), exit.relation, *bound);
}

BBLOCK* successor_in(const QLOOP* loop, const BBLOCK* block) {
  return loop->contains(BBLOCK_First_Succ(block)) ? BBLOCK_First_Succ(block) : BBLOCK_Second_Succ(block);
}

// Assembly text may define labels, and so must appear once.
bool can_copy(const BBLOCK* block) {
  for (const STAT* stat : block->stats())
    if (stat->oper->is(OP_ASM, OP_EASM)) return false;
  return true;
}

// The blocks up to the test, if no branch before it stays in the loop both ways, and the body comes after it.
std::vector<BBLOCK*> blocks_before_body(const QLOOP* loop, const BBLOCK* test_block) {
  std::vector<BBLOCK*> path;
  for (BBLOCK* block = loop->header; block->qloop == loop && can_copy(block);) {
    const int successors = LIST_Length(block->succs);
    if (successors != 1 && !(successors == 2 && BBLOCK_Set_Contains(loop->exits, block))) break;
    path.push_back(block);
    if (block == test_block) return path;
    block = successor_in(loop, block);
    if (block == loop->header) break;
  }
  return {};
}

std::optional<Plan> plan_protection(const QLOOP* loop) {
  if (!QLOOP_Has_Single_Entry(loop) || BITSET_Count(loop->back_edges) != 1) return {};
  if (const STAT* begin = QLOOP_Begin_Stat(loop); begin && begin->oper->loop_guarded()) return {};
  const LoopExit exit = choose_exit(loop);
  if (!exit.test) return {};

  Plan plan{loop, exit, first_test_holds(exit), {}};
  // A loop that tests at its bottom and is known to run once needs no guard; any other gets one, even at the price of
  // a copy of its first iteration.
  const bool tests_at_bottom = BBLOCK_Second_Succ(BBLOCK_Set_First(loop->back_edges));
  if (!(plan.runs_once && tests_at_bottom)) plan.top = blocks_before_body(loop, exit.block);
  return plan;
}

BBLOCK* LUR_Copy_Bblock(const BBLOCK* block) {
  BBLOCK* copy = new_bblock();
  for (const STAT* stat : block->stats()) BBLOCK_Append_Stat(copy, STAT_New_Copy(stat));
  return copy;
}

// Returns the loop's LOOP_BEGIN.
const OPER* rotate(const Plan& plan) {
  const QLOOP* loop = plan.loop;
  STAT* begin = QLOOP_Take_Loop_Begin(loop);
  if (!begin) begin = QLOOP_New_Loop_Begin(loop);
  begin->oper->loop_protected() = true;

  const BBLOCK* test_block = plan.exit.block;
  float& probability = plan.exit.test->oper->probability();
  if (probability == even_odds)
    probability = loop->contains(BBLOCK_First_Succ(test_block)) ? BRANCH_SLIGHTLY_LIKELY : BRANCH_SLIGHTLY_UNLIKELY;

  BBLOCK* body = successor_in(loop, test_block);
  BBLOCK* following = new_bblock();
  add_flow_edge(following, body);
  for (auto block = plan.top.rbegin(); block != plan.top.rend(); ++block) {
    BBLOCK* copy = LUR_Copy_Bblock(*block);
    for (BBLOCK* successor : {BBLOCK_Second_Succ(*block), BBLOCK_First_Succ(*block)})
      if (successor) add_flow_edge(copy, loop->contains(successor) ? following : successor);
    following = copy;
  }
  redirect_flow_edge(loop->pre_header, loop->header, following);
  return BBLOCK_Prepend_Stat(body, begin)->oper;
}

// Unrolling removes exit tests, for which it needs them relational.
bool will_be_unrolled(const OPER* begin) {
  if (!P2OPT_unroll_delete_dead_loop_exits) return false;
  if (begin->loop_count() > 1 || P2OPT_unroll_force_unroll_amount > 1) return true;
  return begin->loop_count() < 0 &&
         (P2OPT_unroll_desired_precondition_amount > 1 ||
          (P2OPT_unroll_auto_precondition_loops && unsigned(P2OPT_unroll_max_auto_precondition_amount) > 1));
}

// `i <= n` never fails for the largest n, whereas `i != n + 1` would when i wraps, as an unsigned variable may.
bool bound_can_be_passed(const LoopExit& exit) {
  const std::optional<int64_t> bound = LUR_Known_Integer(*exit.bound);
  if (!bound) return DTYPE_Is_Signed(exit.variable->dtype) && TC_Is_Signed(exit.test->oper->type());
  return !holds_in(exit.test->oper->type(), int64_t(uint64_t(*bound) + *exit.step), exit.relation, *bound);
}

// A counter that starts inside its range and moves by one cannot jump over the bound.
void test_for_equality(const LoopExit& exit) {
  const bool rises = exit.relation == CMP_LT || exit.relation == CMP_LE;
  if (!exit.counted || !exit.test->oper->is(OP_IF_REL) || exit.step != (rises ? 1 : -1)) return;

  OPER* branch = exit.test->oper;
  if (exit.relation == CMP_LE || exit.relation == CMP_GE) {
    if (!bound_can_be_passed(exit)) return;
    VALUE* bound = *exit.bound;
    *exit.bound = TEMP_Create(bound->dtype, SYMTAB_Make_Unique_Name("lur_protect", ++protect_temp_count));
    OPER* past =
        OPER_New_Nary({OP_GADD, VALUE_Type_Code(bound)}, *exit.bound, {bound, CONST_Int(bound->dtype, *exit.step)});
    STAT_Insert_Before(exit.test, new_stat(OPER_Inherit(past, branch)));
  }
  STAT_Change_Word(exit.test, branch->with_group(OP_IF_EQT).with_comparison(exit.negated ? CMP_EQ : CMP_NE));
}

}  // namespace

void LUR_Protect_Reset() { protect_temp_count = 0; }

// The analyses do not know the blocks that a rotation adds, so every loop is judged before any is changed.
void LUR_Protect_Loops() {
  require_phase_info(INFO_DOM_Compute);
  require_phase_info(INFO_QLOOP_Compute);
  std::vector<Plan> plans;
  for (const QLOOP* loop : routine_qloops_reversed())
    if (std::optional<Plan> plan = plan_protection(loop)) plans.push_back(std::move(*plan));

  // Judging changes nothing, so without a plan every analysis stays as it was built.
  if (plans.empty()) return;
  for (const Plan& plan : plans)
    if (plan.top.empty() ? plan.runs_once : !will_be_unrolled(rotate(plan))) test_for_equality(plan.exit);
  invalidate_all_infos();
}
