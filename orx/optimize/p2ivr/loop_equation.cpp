// Puts constant steps into increments and, where asked to, turns a loop's test `i != n` into `i < n`.

#include "const/const.h"
#include "directive/loop_directives.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "p2ivr/ivn.h"
#include "tdu/tdu.h"

namespace {

// Tells whether the step became a constant.
bool IVR_Propagate_Step_Constant(const QLOOP* loop, const IVN& ivn) {
  for (TUSE* use : ivn.incr->tuses) {
    const TDEF* def = use->value() != ivn.temp ? TUSE_Only_Def(use) : nullptr;
    if (!def) continue;
    const OPER* source = def->stat->oper;
    if (!source->is(OP_ASSIGN) || !CONST_Is_Int(source->src1()) || loop->contains(def->stat->bblock)) return false;
    *use->slot = CONST_Int(use->value()->dtype, CONST_Int_Value(source->src1()));
    return true;
  }
  return false;
}

bool wants_relation(const CLOOP& cloop) {
  const loop_directive_set* directives = cloop.loop_begin->oper->directives();
  return P2OPT_ivr_replace_loop_equation || (directives && directives->replace_loop_equation.on());
}

// The variable that the use reads, itself or through copies.
const IVN* variable_behind(CLOOP& cloop, const TUSE* use) {
  for (int copies_left = BITSET_Count(cloop.one_writes); use && copies_left > 0; --copies_left) {
    for (const IVN* ivn : cloop.stepping_variables())
      if (ivn->temp == use->value()) return ivn;
    const TDEF* def = TUSE_Only_Def(use);
    if (!def || !def->stat->oper->is(OP_ASSIGN, OP_DERIV_ASSIGN)) break;
    use = STAT_Tuse_At(def->stat, &def->stat->oper->src1());
  }
  return nullptr;
}

// An unsigned counter may reach its bound only by wrapping round, where the relation would end the loop early. It
// cannot when it counts up by one from zero, or down by one to zero.
bool meets_bound_in_order(const IVN& ivn, const VALUE* counter, const VALUE* bound, int64_t step) {
  if (!DTYPE_Is_Unsigned(counter->dtype)) return true;
  if (step == 1) return ivn.init_value && CONST_Is_Int(ivn.init_value, 0);
  return step == -1 && CONST_Is_Int(bound, 0);
}

// Tells whether it did.
bool IVR_Replace_Loop_Equation(CLOOP& cloop) {
  STAT* test = cloop.back_edge;
  OPER* equation = test->oper;
  VALUE **counter = &equation->src1(), **bound = &equation->src2();
  if (cloop.is_invariant(*counter)) std::swap(counter, bound);
  if (!cloop.is_one_write(*counter) || !cloop.is_invariant(*bound)) return false;

  const IVN* ivn = variable_behind(cloop, STAT_Tuse_At(test, counter));
  const std::optional<Increment> increment = ivn ? OPER_As_Increment(ivn->incr->oper) : std::nullopt;
  const int64_t step = increment ? constant_step(*increment).value_or(0) : 0;
  const bool taken_stays = BBLOCK_First_Succ(test->bblock) == cloop.loop->header;
  if (step == 0 || taken_stays != (equation->comparison() == CMP_NE)) return false;
  if (!meets_bound_in_order(*ivn, *counter, *bound, step)) return false;
  // Only a word integer has an order to compare in.
  const operand_type_code type = VALUE_Type_Code(*counter);
  if (type == TC_P64 || !TC_Is_Word_Integer(type)) return false;
  OPER* relation = OPER_New_Branch({OP_IF_REL, type, step > 0 ? CMP_LT : CMP_GT}, *counter, *bound,
                                   taken_stays ? equation->probability() : 1 - equation->probability());
  STAT_Replace_Oper(test, OPER_Inherit(relation, equation));
  if (!taken_stays) BBLOCK_Swap_Succs(test->bblock);
  return true;
}

// Tells whether some loop wants its equation replaced. Where no step became a constant, every analysis stays as it
// was.
bool propagate_steps() {
  InductionVariables records;
  bool wanted = P2OPT_ivr_replace_loop_equation;
  bool propagated = false;
  for (CLOOP& cloop : records.cloops) {
    wanted |= wants_relation(cloop);
    for (const IVN* ivn : cloop.stepping_variables()) propagated |= IVR_Propagate_Step_Constant(cloop.loop, *ivn);
  }
  if (propagated) invalidate_all_infos();
  return wanted;
}

}  // namespace

void IVR_Optimization2() {
  if (!propagate_steps()) return;
  InductionVariables records;
  bool replaced = false;
  for (CLOOP& cloop : records.cloops)
    if (!cloop.do_not_opt && cloop.back_edge->oper->is(OP_IF_EQT) && wants_relation(cloop))
      replaced |= IVR_Replace_Loop_Equation(cloop);
  if (replaced) invalidate_all_infos();
}
