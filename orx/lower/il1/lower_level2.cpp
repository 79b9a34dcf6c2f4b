// Cleans up after the producers and the inline expansion, whose output is full of constants, copies and truth values.

#include "const/const.h"
#include "il1/boolean_branch.h"
#include "il1/cleanup.h"
#include "il1/def_ref.h"
#include "il1/fold.h"
#include "il1/passes.h"
#include "il1/rewrite.h"
#include "option/settings.h"
#include "symtab/var.h"

namespace {

// This goes over the whole routine before anything else, since a variable's temp would seem to have a single
// definition while some of its stores were still to be met.
void access_register_variables() {
  if (!VAR_Some_Kept_In_Temp()) return;
  for (STAT* stat : routine_stats()) {
    const OPER* op = stat->oper;
    if (!op->is(OP_SLOAD, OP_SSTORE) || !op->var()->reg_temp_is_valid) continue;
    TEMP* home = op->var()->reg_temp;
    Il1Rewriter(stat).finish(op->is(OP_SLOAD) ? IL1_New_Assign(op->dest(), home) : IL1_New_Assign(home, op->src1()));
  }
}

// A conversion extends by the signedness of its source, so the source is first given the one that is asked for.
void convert_instead_of_extending(STAT* stat) {
  const Il1Rewriter r(stat);
  VALUE *result = stat->oper->dest(), *value = stat->oper->src1();
  const int width = DTYPE_Width(value->dtype);
  if (DTYPE_Width(result->dtype) > width)
    value = r.converted(DTYPE_Make(stat->oper->is(OP_SEXT) ? BTYPE_SI : BTYPE_I, width), value);
  r.finish_with(result, value);
}

// What the statement assigns, as a constant of its temp's type; null if it assigns none.
VALUE* assigned_constant(const STAT* def) {
  if (!def || !def->oper->is(OP_ASSIGN) || !VALUE_Is_Const(def->oper->src1())) return nullptr;
  VALUE* constant = def->oper->src1();
  const DTYPE type = def->oper->dest()->dtype;
  if (constant->dtype == type) return constant;
  return CONST_Is_Int(constant) && DTYPE_Is_Integer_Or_Pointer(type) ? CONST_Int(type, CONST_Int_Value(constant))
                                                                     : nullptr;
}

// Each reader takes the constant in its own turn, and the definition goes with its last reader; a temp that the
// statement reads twice is taken off its list once for each.
void propagate_constants(STAT* stat) {
  for (VALUE*& operand : stat->oper->uses()) {
    STAT* def = TEMP_Single_Def(operand);
    VALUE* constant = assigned_constant(def);
    if (!constant) continue;
    TEMP_Remove_Ref(operand, stat);
    IL1_Remove_Stat_If_Unused(def);
    operand = constant;
    il1_lower_changed = true;
  }
}

bool simplify(STAT* stat) {
  const OPER* op = stat->oper;
  if (op->is(OP_IF_EQT)) return IL1_Branch_On_Comparison(stat);
  if (op->is(OP_SEXT, OP_ZEXT) && VALUE_Is_Temp(op->src1())) {
    convert_instead_of_extending(stat);
    return true;
  }
  OPER* folded = IL1_Fold(op);
  if (folded) Il1Rewriter(stat).finish(folded);
  return folded;
}

void simplify_block(BBLOCK* block) {
  // The statement in hand always stays, but a definition that goes may be the next one.
  for (STAT* stat = block->first_stat; stat; stat = stat->next) {
    STAT_Ask_Ahead<&STAT::next>(stat->next);
    il1_lower_changed |= simplify(stat);
    propagate_constants(stat);
  }
  if (!P1OPT_remove_boolean_branch) il1_lower_changed |= IL1_Select_From_Diamond(block);
  IL1_Decide_Constant_Branch(block);
}

}  // namespace

void IL1_Lower_Level2_Operations() {
  if (P1OPT_lower_times > 0) access_register_variables();
  il1_lower_changed = true;
  for (int iteration = 0; il1_lower_changed && iteration < P1OPT_lower_times; ++iteration) {
    il1_lower_changed = false;
    for (BBLOCK* block : BBLOCK_table) simplify_block(block);
    IL1_Propagate_Copies();
  }
  if (P1OPT_remove_boolean_branch) IL1_Thread_Boolean_Branches();
}
