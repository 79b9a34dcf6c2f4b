#include "il1/boolean_branch.h"

#include <algorithm>
#include <optional>

#include "const/const.h"
#include "il1/def_ref.h"
#include "il1/rewrite.h"

namespace {

constexpr int kMostBranchesThreaded = 16;

VALUE* truth(bool value) { return CONST_Int(DTYPE_SI32, value); }

// A floating or complex comparison keeps its branch.
bool selects_on(operand_type_code type) { return !TC_Is_Float(type) && !(type >= TC_C64 && type <= TC_C256); }

STAT* closing_branch(const BBLOCK* block) {
  return block->last_stat && block->last_stat->oper->is(OP_IF_EQT, OP_IF_REL) ? block->last_stat : nullptr;
}

bool tests_against_zero(const OPER* op) {
  return op->is(OP_IF_EQT) && op->type() == TC_SI32 && op->comparison() <= CMP_NE && op->src2()->dtype == DTYPE_SI32 &&
         CONST_Is_Int(op->src2(), 0);
}

// Copies for the next block, such as the step of a loop counter, often stand between a comparison and its branch.
bool operands_reach(const STAT* comparison, const STAT* branch) {
  auto overwrites_operand = [&](const STAT* stat) {
    return stat->oper->defs().contains(comparison->oper->src1()) ||
           stat->oper->defs().contains(comparison->oper->src2());
  };
  for (const STAT* stat = comparison; stat && !overwrites_operand(stat); stat = stat->next)
    if (stat == branch) return true;
  return false;
}

// The temp that the block's only statement sets to that truth value, or null.
VALUE* temp_set_to(const BBLOCK* block, bool value) {
  if (!block->first_stat || block->first_stat != block->last_stat) return nullptr;
  const OPER* op = block->first_stat->oper;
  return op->is(OP_ASSIGN) && op->second_type() == TC_SI32 && op->src1() == truth(value) ? op->dest() : nullptr;
}

std::optional<bool> outcome(comparison_code relation, int order) {
  if (order == CONST_UNORDERED || relation > CMP_LE) return std::nullopt;
  return OPER_Comp_Holds(relation, order);
}

// An assignment may be skipped only if the branch is the temp's one reader, and never reads what an earlier trip left.
bool value_dies_at(const STAT* branch) {
  const TEMP* tested = VALUE_As_Temp(branch->oper->src1());
  if (!tested || !tested->def_ref || !tested->def_ref->refs.rest().empty()) return false;
  const LIST<STAT*> defs = tested->def_ref->defs;
  for (const BBLOCK* pred : branch->bblock->preds)
    if (std::none_of(defs.begin(), defs.end(), [&](const STAT* def) { return def->bblock == pred; })) return false;
  return true;
}

void bypass(BBLOCK* setter, BBLOCK* target) {
  std::vector<BBLOCK*> sources(setter->preds.begin(), setter->preds.end());
  sources.resize(std::min<size_t>(sources.size(), kMostBranchesThreaded));
  for (BBLOCK* source : sources)
    if (closing_branch(source) && !LIST_Member(source->succs, target)) redirect_flow_edge(source, setter, target);
}

}  // namespace

bool IL1_Branch_On_Comparison(STAT* branch) {
  const OPER* op = branch->oper;
  STAT* def = tests_against_zero(op) ? TEMP_Single_Def(op->src1()) : nullptr;
  if (!def || def->bblock != branch->bblock) return false;
  const OPER* test = def->oper;
  const bool inverted = op->comparison() == CMP_EQ;
  const bool selects_truth = test->is(OP_SLCT_EQT, OP_SLCT_REL) && !inverted && test->if_true() == truth(true) &&
                             test->if_false() == truth(false) && test->if_false() == op->src2();
  if (!(test->is(OP_EQT, OP_REL) || selects_truth) || !operands_reach(def, branch)) return false;

  if (inverted) BBLOCK_Swap_Succs(branch->bblock);
  const operation_word word = test->with_group(test->is(OP_EQT, OP_SLCT_EQT) ? OP_IF_EQT : OP_IF_REL);
  const float probability = inverted ? 1 - op->probability() : op->probability();
  Il1Rewriter(branch).finish(OPER_New_Branch(word, test->src1(), test->src2(), probability));
  IL1_Remove_Stat_If_Unused(def);
  return true;
}

bool IL1_Select_From_Diamond(BBLOCK* block) {
  STAT* branch = closing_branch(block);
  if (!branch || !selects_on(branch->oper->type())) return false;
  const BBLOCK *taken = BBLOCK_First_Succ(block), *not_taken = BBLOCK_Second_Succ(block);
  VALUE* result = temp_set_to(taken, true);
  BBLOCK* join = BBLOCK_Only_Succ(taken);
  if (!result || temp_set_to(not_taken, false) != result || !join || BBLOCK_Only_Succ(not_taken) != join) return false;

  const OPER* op = branch->oper;
  const operation_word word = op->with_group(op->is(OP_IF_EQT) ? OP_SLCT_EQT : OP_SLCT_REL);
  Il1Rewriter(branch).finish(OPER_New_Select(word, result, op->src1(), op->src2(), truth(true), truth(false)));
  BBLOCK_Remove_Succs(block);
  add_flow_edge(block, join);
  return true;
}

void IL1_Decide_Constant_Branch(BBLOCK* block) {
  STAT* branch = closing_branch(block);
  if (!branch) return;
  const OPER* op = branch->oper;
  if (!VALUE_Is_Const(op->src1()) || !VALUE_Is_Const(op->src2())) return;
  const std::optional<bool> taken = outcome(op->comparison(), CONST_Compare(op->src1(), op->src2()));
  if (!taken) return;
  remove_flow_edge(block, *taken ? BBLOCK_Second_Succ(block) : BBLOCK_First_Succ(block));
  IL1_Remove_Stat(branch);
}

void IL1_Thread_Boolean_Branches() {
  for (const BBLOCK* block : BBLOCK_table) {
    const STAT* branch = block->first_stat;
    if (!branch || !tests_against_zero(branch->oper) || branch->oper->comparison() != CMP_NE) continue;
    if (LIST_Length(block->preds) != 2 || !value_dies_at(branch)) continue;
    for (BBLOCK* setter : block->preds) {
      if (temp_set_to(setter, true) == branch->oper->src1()) bypass(setter, BBLOCK_First_Succ(block));
      if (temp_set_to(setter, false) == branch->oper->src1()) bypass(setter, BBLOCK_Second_Succ(block));
    }
  }
}
