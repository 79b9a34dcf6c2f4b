// Clears up after the induction-variable phases: additions of zero, and copies that one statement reads.

#include <vector>

#include "const/const.h"
#include "il/dominators.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "p2ivr/ivn.h"
#include "tdu/tdu.h"

namespace {

// Among the floating zeros only -0.0 adds nothing: -0.0 + 0.0 is +0.0.
bool adds_nothing(const VALUE* operand, bool subtracted) {
  if (!VALUE_Is_Const(operand) || CONST_Sign(operand) != 0) return false;
  return !CONST_Is_Float(operand) || GLOB_fast_math || CONST_Is_Negative_Zero(operand) != subtracted;
}

// Whether the sum became a copy or a negation.
bool fold_zero(STAT* stat) {
  const OPER* sum = stat->oper;
  if (!sum->is(OP_GADD) || sum->operands().size() != 2) return false;
  for (int zero : {0, 1}) {
    VALUE* other = sum->operands()[1 - zero];
    const bool negated = sum->inverted()[1 - zero];
    if (!adds_nothing(sum->operands()[zero], sum->inverted()[zero]) || (negated && VALUE_Is_Ltconst(other))) continue;
    if (DTYPE_Width(other->dtype) != DTYPE_Width(sum->dest()->dtype)) continue;
    OPER* folded = negated && !CONST_Is_Int(other, 0) ? OPER_New_Unary({OP_NEG, sum->type()}, sum->dest(), other)
                                                      : OPER_New_Assign(sum->dest(), other);
    STAT_Replace_Oper(stat, OPER_Inherit(folded, sum));
    return true;
  }
  return false;
}

bool is_plain_copy(const OPER* op) {
  const TEMP* source = op->is(OP_ASSIGN) && !OPER_Is_Volatile(op) ? VALUE_As_Temp(op->src1()) : nullptr;
  return source && source->dtype == op->dest()->dtype && !TEMP_Has_Flags(source) &&
         !TEMP_Has_Flags(VALUE_As_Temp(op->dest()));
}

// s = ...; t = s; ... t ...: the last reads s instead, since s changes only together with t. Whether it does.
bool bypass_copy(TUSE* use) {
  TDEF* copied = TUSE_Only_Def(use);
  if (!copied || !TDEF_Only_Use(copied)) return false;
  if (!is_plain_copy(copied->stat->oper)) return false;
  const STAT* copy = copied->stat;
  TUSE* read = copy->tuses.front();
  TDEF* source = TUSE_Only_Def(read);
  if (!source || !VALUE_As_Temp(source->value())->defining_tdefs.rest().empty()) return false;
  if (source->stat->bblock != copy->bblock || !STAT_Is_After(source->stat, copy)) return false;
  // A reader above the copy in its block reads the copy of the last trip round a loop, and the source of this one.
  if (use->stat->bblock == copy->bblock && !STAT_Is_After(copy, use->stat)) return false;

  *use->slot = source->value();
  TDU_Unlink(copied, use);
  TDU_Remove(source->reached_uses, read);
  TDU_Link(source, use);
  IVR_changed = true;
  return true;
}

}  // namespace

void IVR_Optimization3() {
  bool folded = false;
  for (const BBLOCK* block : BBLOCK_table)
    for (STAT* stat : block->stats()) folded |= fold_zero(stat);
  // A copy or a negation in place of a sum reads and writes what the sum did, but the records point into the sum.
  if (folded) {
    IVR_changed = true;
    invalidate_data_infos();
  }
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_LT_Compute);
  require_def_use_chains();
  for (const BBLOCK* block : dfo_bblocks())
    for (STAT* stat : block->stats()) {
      if (stat->oper->is(OP_EASM)) continue;
      for (TUSE* use : stat->tuses)
        if (!STAT_Tdef_At(stat, use->slot)) bypass_copy(use);
    }
  invalidate_data_infos();
}
