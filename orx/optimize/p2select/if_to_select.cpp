// Replaces a branch whose arms only copy values by one select for each temp that is needed after them.
//
// Each arm is first evaluated without touching any temp that it assigns, so the selects can come in any order.

#include <functional>
#include <vector>

#include "const/temp_set.h"
#include "il/dominators.h"
#include "il1/temps.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "symtab/names.h"
#include "tdu/tdu.h"
#include "util/fatal.h"

namespace {

int new_temp_count = 0;

enum Side { holds, fails };

// A temp that an arm assigns, its value at the end of each side, and the statement of each side that gave it.
struct Outcome {
  TEMP* dest;
  VALUE* value[2];
  const STAT* assignment[2];
};

bool can_be_selected(const VALUE* value) {
  return value->dtype != DTYPE_F128 && !VALUE_Is_Vector_Temp(value) && !VALUE_Is_Mask_Temp(value) &&
         !VALUE_Changes_Unseen(value);
}

class Conditional {
 public:
  // A side without an arm goes straight to the join.
  Conditional(STAT* branch, BBLOCK* then_arm, BBLOCK* else_arm, BBLOCK* join)
      : branch_(branch), arms_{then_arm, else_arm}, join_(join) {}

  // Whether it did. The live temps are found when the first branch of this shape comes up, before anything has
  // changed: many routines have none.
  bool convert_if_cheap() {
    require_phase_info(INFO_LT_Compute);
    if (!price(holds) || !price(fails)) return false;
    evaluate(holds);
    evaluate(fails);
    emit_selects();

    BBLOCK* block = branch_->bblock;
    STAT_Remove(branch_);
    BBLOCK_Remove_Succs(block);
    for (BBLOCK* arm : arms_)
      if (arm) delete_bblock(arm);
    add_flow_edge(block, join_);
    return true;
  }

 private:
  auto stats_of(Side side) const { return stats_from(arms_[side] ? arms_[side]->first_stat : nullptr); }
  bool is_needed(const TEMP* temp) const { return TEMP_Set_Member(join_->live_temps_in, temp); }

  Outcome* outcome_of(const VALUE* value) {
    for (Outcome& outcome : outcomes_)
      if (outcome.dest == value) return &outcome;
    return nullptr;
  }

  // Also lists the temps that the arm assigns.
  bool price(Side side) {
    const Outcome* known;
    const size_t from_other_arm = outcomes_.size();
    for (const STAT* stat : stats_of(side)) {
      const OPER* op = stat->oper;
      if (op->is(OP_NOP)) continue;
      if (!op->is(OP_ASSIGN) || OPER_Is_Volatile(op) || !can_be_selected(op->dest()) || !can_be_selected(op->src1()))
        return false;

      TEMP* dest = VALUE_As_Temp(op->dest());
      known = outcome_of(dest);
      if (known && known < outcomes_.data() + from_other_arm) continue;
      if (!known) outcomes_.push_back({dest, {dest, dest}, {nullptr, nullptr}});

      const int cost = is_needed(dest) ? P2OPT_sel_select_cost : P2OPT_sel_assign_cost;
      cost_ += cost;
      if (cost < 0 || (P2OPT_sel_cost_ceiling >= 0 && cost_ > P2OPT_sel_cost_ceiling)) return false;
    }
    return true;
  }

  TEMP* copied(TEMP* fresh, VALUE* value, const STAT* model) {
    STAT_Insert_Before(branch_, IL_New_Assign_Stat(fresh, value, model));
    return fresh;
  }

  void evaluate(Side side) {
    for (const STAT* stat : stats_of(side)) {
      if (stat->oper->is(OP_NOP)) continue;
      Outcome* assigned = outcome_of(stat->oper->dest());
      VALUE* source = stat->oper->src1();
      if (const Outcome* earlier = outcome_of(source)) source = earlier->value[side];
      if (outcome_of(source) || source->dtype != assigned->dest->dtype) {
        const char* name = SYMTAB_Make_Qualified_Name(assigned->dest->name, "sel", ++new_temp_count);
        source = copied(TEMP_Create(assigned->dest->dtype, name), source, stat);
      }
      assigned->value[side] = source;
      assigned->assignment[side] = stat;
    }
  }

  void emit_selects() {
    const OPER* test = branch_->oper;
    require(test->is(OP_IF_EQT, OP_IF_REL), "Unrecognized IF operation.");
    const operation_word word = test->with_group(test->is(OP_IF_EQT) ? OP_SLCT_EQT : OP_SLCT_REL);

    auto is_dead = [&](const Outcome& outcome) { return !is_needed(outcome.dest); };
    const auto dead = std::stable_partition(outcomes_.begin(), outcomes_.end(), std::not_fn(is_dead));
    const std::vector<Outcome> unselected(dead, outcomes_.end());
    outcomes_.erase(dead, outcomes_.end());
    VALUE* compared[] = {test->src1(), test->src2()};
    for (VALUE*& value : compared)
      if (const Outcome* overwritten = outcome_of(value); overwritten && overwritten != &outcomes_.back())
        value = copied(IL_New_Temp(value->dtype), value, branch_);

    for (const auto& [dest, value, assignment] : outcomes_) {
      OPER* select = OPER_New_Select(word, dest, compared[0], compared[1], value[holds], value[fails]);
      STAT_Insert_Before(branch_, new_stat(OPER_Inherit(select, test)));
    }
    move_unselected(unselected);
  }

  // A temp that nobody reads after the join keeps its assignments, moved up as they stand, the then-arm's first. They
  // come after the selects, which may still read what the temp held before the branch.
  void move_unselected(const std::vector<Outcome>& unselected) {
    for (const Outcome& outcome : unselected)
      for (Side side : {holds, fails})
        if (const STAT* model = outcome.assignment[side])
          STAT_Insert_Before(branch_, IL_New_Assign_Stat(outcome.dest, outcome.value[side], model));
  }

  STAT* branch_;
  BBLOCK* arms_[2];
  BBLOCK* join_;
  std::vector<Outcome> outcomes_;
  int64_t cost_ = 0;
};

// A select cannot ask for the unordered relations. A test of constants is left to dead-code removal.
bool is_convertible_branch(const OPER* op) {
  if (!OPER_Is_Branch(op) || OPER_Is_Volatile(op) || op->comparison() > CMP_LE) return false;
  for (const VALUE* value : op->uses())
    if (!VALUE_Is_Const(value)) return true;
  return false;
}

// Where the block leads, if it can be an arm.
BBLOCK* end_of_arm(const BBLOCK* block) { return BBLOCK_Only_Pred(block) ? BBLOCK_Only_Succ(block) : nullptr; }

// Whether the block's branch became selects.
bool examine(const BBLOCK* block) {
  STAT* branch = block->last_stat;
  if (!branch || !is_convertible_branch(branch->oper)) return false;
  BBLOCK *taken = BBLOCK_First_Succ(block), *not_taken = BBLOCK_Second_Succ(block);
  if (taken == not_taken) return false;

  if (end_of_arm(taken) == not_taken) return Conditional(branch, taken, nullptr, not_taken).convert_if_cheap();
  if (end_of_arm(not_taken) == taken) return Conditional(branch, nullptr, not_taken, taken).convert_if_cheap();
  if (BBLOCK* join = end_of_arm(taken); join && join == end_of_arm(not_taken))
    return Conditional(branch, taken, not_taken, join).convert_if_cheap();
  return false;
}

}  // namespace

void SEL_Reset() { new_temp_count = 0; }

void SEL_Transform_Ifs_Into_Selects() {
  require_phase_info(INFO_DFO_Compute);
  // Inner branches come first, and the arms that are deleted have been passed.
  bool converted = false;
  for (const BBLOCK* block : dfo_bblocks_reversed()) converted |= examine(block);
  const int blocks = BBLOCK_table.count;
  BBLOCK_Merge_All();
  // A routine with nothing to convert or merge keeps what was computed of it.
  if (converted || BBLOCK_table.count != blocks) invalidate_all_infos();
}
