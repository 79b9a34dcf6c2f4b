// Plants assertions in innermost loops: what the branch that leads to a block says, and that a counter never passes its
// first value in the wrong direction. They generate no code; derivations turn them into facts about addresses.

#include "analysis/loop_nest.h"
#include "analysis/loop_temps.h"
#include "const/const.h"
#include "const/temp_set.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "p2mem/p2mem.h"
#include "symtab/names.h"

namespace {

int start_copy_count = 0;

void assert_at_start(BBLOCK* block, operation_group group, comparison_code relation, VALUE* a, VALUE* b,
                     const STAT* model) {
  OPER* assertion = OPER_New_Assertion(operation_word(group).with_comparison(relation), a, b);
  assertion->position = model ? model->oper->position : nullptr;
  BBLOCK_Prepend_Stat(block, new_stat(assertion));
}

// The constant that the pre-header leaves in the temp, or null. Its last write of the temp decides: a sum after a
// copy of a constant leaves something else.
VALUE* known_start(const QLOOP* loop, const TEMP* temp) {
  for (const STAT* stat : loop->pre_header->reversed_stats()) {
    const OPER* op = stat->oper;
    if (!op->defs().contains(temp)) continue;
    const bool is_copy = op->is(OP_ASSIGN) && !OPER_Is_Volatile(op) && TC_Is_Word_Integer(op->second_type());
    if (!is_copy) return nullptr;
    const bool is_known = CONST_Is_Int(op->src1()) || VALUE_Is_Ltconst(op->src1());
    return is_known ? op->src1() : nullptr;
  }
  return nullptr;
}

void assert_monotonic(const QLOOP* loop, TEMP* temp, comparison_code relation) {
  const STAT* model = loop->header->first_stat;
  VALUE* start = known_start(loop, temp);
  if (!start) {
    start = TEMP_Create(temp->dtype, SYMTAB_Make_Unique_Name("aag_", ++start_copy_count));
    BBLOCK_Append_Stat(loop->pre_header, IL_New_Assign_Stat(start, temp, model));
  }
  assert_at_start(loop->header, OP_ASSERT_REL, relation, temp, start, model);
}

void assert_counters(const QLOOP* loop) {
  bit_set *defined = TEMP_Set_New_Empty(TEMP_temp_set_pool), *increased = TEMP_Set_New_Empty(TEMP_temp_set_pool),
          *decreased = TEMP_Set_New_Empty(TEMP_temp_set_pool);
  const int64_t limit = P2OPT_aag_iv_increment_limit;
  for (const STAT* stat : QLOOP_Stats(loop)) {
    const OPER* op = stat->oper;
    if (op->is(OP_ASSIGN) && op->dest() == op->src1()) continue;
    const std::optional<Increment> increment = OPER_As_Increment(op);
    const std::optional<int64_t> step = increment ? constant_step(*increment) : std::nullopt;
    if (!step || *step > limit || *step < -limit) {
      for (VALUE* value : op->defs()) TEMP_Set_Add(defined, VALUE_As_Temp(value));
    } else if (*step != 0) {
      TEMP_Set_Add(*step > 0 ? increased : decreased, increment->variable);
    }
  }

  BITSET_Unite(defined, BITSET_New_Intersection(increased, decreased, TEMP_temp_set_pool));
  BITSET_Subtract(increased, defined);
  BITSET_Subtract(decreased, defined);
  for (TEMP* temp : TEMP_Set_Members(increased)) assert_monotonic(loop, temp, CMP_GE);
  for (TEMP* temp : TEMP_Set_Members(decreased)) assert_monotonic(loop, temp, CMP_LE);
  pool_rewind(TEMP_temp_set_pool);
}

// An assertion has no type of its own, so its operands must show whether the order is an unsigned one.
bool can_be_asserted(const OPER* branch) {
  if (!branch->is(OP_IF_EQT, OP_IF_REL) || !TC_Is_Word_Integer(branch->type())) return false;
  if (!VALUE_Is_Temp(branch->src1()) && !VALUE_Is_Temp(branch->src2())) return false;
  auto shows_order = [&](const VALUE* operand) {
    return DTYPE_Is_Unsigned(operand->dtype) == TC_Is_Unsigned(branch->type());
  };
  return branch->is(OP_IF_EQT) || (shows_order(branch->src1()) && shows_order(branch->src2()));
}

void assert_branches(const QLOOP* loop) {
  for (const BBLOCK* block : loop->blocks()) {
    const STAT* test = block->last_stat;
    if (!test || !can_be_asserted(test->oper)) continue;
    OPER* branch = test->oper;
    if (branch->is(OP_IF_EQT) && BBLOCK_Set_Contains(loop->exits, block)) continue;

    auto assert_in = [&](BBLOCK* successor, comparison_code relation) {
      if (!loop->contains(successor) || !BBLOCK_Only_Pred(successor)) return;
      const operation_group group = branch->is(OP_IF_EQT) ? OP_ASSERT_EQT : OP_ASSERT_REL;
      assert_at_start(successor, group, relation, branch->src1(), branch->src2(), test);
    };
    assert_in(BBLOCK_First_Succ(block), branch->comparison());
    assert_in(BBLOCK_Second_Succ(block), OPER_Comp_Negate_Int(branch->comparison()));
  }
}

}  // namespace

void AAG_Generate_Assertions() {
  require_phase_info(INFO_QLOOP_Compute);
  for (const QLOOP* loop : routine_qloops()) {
    if (loop->first_child || !QLOOP_Has_Single_Entry(loop)) continue;
    if (!P2OPT_aag_require_known_init_for_iv) assert_counters(loop);
    assert_branches(loop);
  }
  pool_release(TEMP_temp_set_pool);
  invalidate_data_infos();
}
